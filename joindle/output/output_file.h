#pragma once
// The file a muxing run writes, with all-or-nothing behaviour: a new media file is written under a temporary name
// in the output's own folder and renamed over the output only when it is complete; an appended title is written
// after the existing bytes, which the file is cut back to when the run fails. Writes go through one large buffer,
// so that chunks are copied with few system calls.

#include "platform/file.h"
#include "platform/interrupt_cleanup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace joindle {

class OutputFile {
 public:
  // Throws JoindleError when the file cannot be made or, to append, opened.
  OutputFile(const std::string& path, bool append);
  // A run that did not commit leaves nothing behind: the temporary file is removed, an appended file cut back.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where this run's bytes begin: 0 for a new file, the old size when appending.
  uint64_t startPosition() const { return start_; }
  // The position of the next byte written.
  uint64_t position() const { return flushed_ + used_; }

  void write(const void* data, size_t size);
  void zeros(size_t count);
  // Room for `size` bytes at the current position for the caller to fill at once, or null when `size` is larger
  // than the buffer.
  uint8_t* claim(size_t size);
  // Copies `size` bytes of another file through the buffer.
  void copyFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath);
  // The same, with the kernel copying the bytes where it can (the buffer is written out first); through the
  // buffer where it cannot.
  void copyRange(int fd, uint64_t position, uint64_t size, const std::string& sourcePath);
  // Overwrites bytes already written (fields whose values are known only later).
  void patch(uint64_t position, const void* data, size_t size);

  // Writes out the buffer and, for a new file, renames it to the output path.
  void commit();

 private:
  void flush();
  void discard();
  [[noreturn]] void writeFailed() const;

  std::string path_;
  std::string writePath_;  // the temporary name of a new file; the output itself when appending
  bool append_;
  bool committed_ = false;
  platform::UniqueFd fd_;
  uint64_t start_ = 0;
  uint64_t flushed_ = 0;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  platform::InterruptCleanup cleanup_;
  // Cleared once the kernel has refused to copy into this file.
  bool kernelCopy_ = true;
};

}  // namespace joindle
