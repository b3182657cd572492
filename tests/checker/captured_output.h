#pragma once
// A stream that collects what is printed to it, for comparing a parser's output with its expected text.

#include <cstdio>
#include <cstdlib>
#include <string>

class CapturedOutput {
 public:
  CapturedOutput() : file_(::open_memstream(&buffer_, &size_)) {}
  ~CapturedOutput() {
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* stream() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};
