/*
 * Collects the names in a folder and sorts them, because readdir promises no order and equal
 * folders should give equal lists.
 */
#include "tests/common/folder_listing.h"

#include <algorithm>

#include <dirent.h>

std::vector<std::string> folderListing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}
