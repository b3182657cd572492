#pragma once
// Reading a source file in large blocks, so that many small chunks cost one system call between them rather than
// one each: a request inside the block read last is served from it, any other reads a new block from there on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace joindle {

class ReadCache {
 public:
  // `fd` stays the caller's.
  explicit ReadCache(int fd, size_t blockBytes = 1 << 20) : fd_(fd), blockBytes_(blockBytes) {}

  // `count` bytes at `position`, valid until the next call. Throws JoindleError "Unable to read file : <path>"
  // when the file does not hold them.
  const uint8_t* at(uint64_t position, size_t count, const std::string& path);

 private:
  // Where the block read last lies in the file, and how much of it the file filled.
  struct Extent {
    uint64_t start = 0;
    size_t filled = 0;
  };

  int fd_;
  size_t blockBytes_;
  std::vector<uint8_t> block_;
  Extent extent_;
};

}  // namespace joindle
