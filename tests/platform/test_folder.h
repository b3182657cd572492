#pragma once
// A private scratch folder per test, removed afterwards, and the whole-file reads and writes the tests make in it.

#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <set>
#include <sstream>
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

namespace scratch {

// The bytes of a file ("" when it cannot be read).
inline std::string contents(const std::string& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

// Creates or replaces a file holding `bytes`.
inline void putFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace scratch
