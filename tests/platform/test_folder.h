#pragma once
// A private scratch folder per test, removed afterwards.

#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <string>

class ScratchFolder {
public:
  ScratchFolder() : path_(platform::createTempDirectory("pemu-test-")) { EXPECT_FALSE(path_.empty()); }
  ~ScratchFolder() { platform::removeTree(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};
