/*
 * Finds the program's folder by resolving the /proc/self/exe link and cutting off the file name.
 */
#include "exe_dir.h"

#include <unistd.h>
#include <climits>

namespace platform {

std::string executableDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length comes from n.
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace platform
