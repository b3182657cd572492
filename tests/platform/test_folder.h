#pragma once
// A private scratch folder per test, removed afterwards.

#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

class ScratchFolder {
 public:
  ScratchFolder() : path_(platform::createTempDirectory("pemu-test-")) { EXPECT_FALSE(path_.empty()); }
  ~ScratchFolder() { platform::removeTree(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names of everything in the folder.
  std::set<std::string> names() const {
    std::set<std::string> found;
    if (DIR* dir = opendir(path_.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") found.insert(name);
      }
      closedir(dir);
    }
    return found;
  }

 private:
  std::string path_;
};
