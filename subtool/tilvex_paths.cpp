/*
 * Handles file names with either separator and compares files by what the system finds behind the
 * names.
 */
#include "subtool/tilvex_paths.h"

#include <sys/stat.h>

std::string systemPath(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

FolderPart folderPartOf(std::string_view name) {
  const size_t last = name.find_last_of("/\\");
  if (last == std::string_view::npos) return {};
  // "a\b/c.bmp" gives the folder "a\b/" and position 3.
  return FolderPart{std::string(name.substr(0, last + 1)), static_cast<int32_t>(last)};
}

bool isSameFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  if (::stat(systemPath(first).c_str(), &a) != 0 || ::stat(systemPath(second).c_str(), &b) != 0) return false;
  // Device and inode number together identify a file, whatever its name.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
