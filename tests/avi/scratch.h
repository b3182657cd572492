#pragma once
// A private folder per test, removed afterwards.

#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <string>

class AviScratch {
 public:
  AviScratch() : path_(platform::createTempDirectory("pemu-avi-test-")) { EXPECT_FALSE(path_.empty()); }
  ~AviScratch() { platform::removeTree(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
