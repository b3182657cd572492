/*
 * Creates uniquely named temporary files and folders and deletes whole trees, reporting failure by
 * an empty text or false. Both creators build a pattern through joinFolder(), and the system call
 * fills in its six X's.
 */
#include "temp_file.h"

#include "file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform {

std::string tempDirectory() {
  const char* fromEnvironment = std::getenv("TMPDIR");
  if (fromEnvironment && *fromEnvironment && isDirectory(fromEnvironment)) return fromEnvironment;
  return "/tmp";
}

namespace {

std::string joinFolder(const std::string& folder, const std::string& name) {
  const std::string base = folder.empty() ? tempDirectory() : folder;
  // "/tmp/" and "a" give "/tmp/a", without a doubled slash.
  if (!base.empty() && base.back() == '/') return base + name;
  return base + "/" + name;
}

}  // namespace

std::string createTempFile(const std::string& prefix, const std::string& suffix, const std::string& folder) {
  std::string pattern = joinFolder(folder, prefix + "XXXXXX" + suffix);
  // The call writes the chosen name into its argument, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // Close-on-exec like every other descriptor of this layer, so that a program started meanwhile by another
  // thread does not inherit it.
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  // Only the descriptor goes; the empty file stays to hold the name, and the caller has to delete
  // it.
  closeFile(fd);
  return std::string(buffer.data());
}

std::string createTempDirectory(const std::string& prefix, const std::string& folder) {
  std::string pattern = joinFolder(folder, prefix + "XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return {};
  return std::string(buffer.data());
}

bool removeTree(const std::string& folder) {
  std::error_code error;
  // With an error code passed, file system errors are reported there instead of thrown.
  std::filesystem::remove_all(folder, error);
  return !error;
}

}  // namespace platform
