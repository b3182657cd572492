#pragma once
// A kernel pipe that gathers bytes of files and of memory in order and hands them to a file in large writes: file
// bytes enter it as references to the file's cached pages, so the kernel copies them once, into the output, and
// many small pieces cost one write between them.

#include "platform/file.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class SplicePipe {
 public:
  // Opens the pipe and asks for `capacity` bytes of room (the system may give less). False when no pipe can be
  // made.
  bool open(size_t capacity);
  bool isOpen() const { return read_.valid(); }

  // Moves up to `count` bytes at `position` of `in` into the pipe. Gives the number of bytes taken (0 at the end
  // of `in`), -1 on an error, -2 when the pipe is full, or -3, with nothing taken, when the kernel cannot take
  // pages of this file.
  int64_t takeFromFile(int in, int64_t position, size_t count);
  // Copies up to `count` bytes of memory into the pipe. Gives the number of bytes taken, -1 on an error or -2 when
  // the pipe is full.
  int64_t takeFromMemory(const void* data, size_t count);
  // Moves `count` bytes of the pipe, oldest first, to the current position of `out`. Gives the number moved:
  // fewer only on an error (errno tells which), the bytes not moved staying in the pipe.
  size_t moveToFile(int out, size_t count);
  // Reads up to `count` bytes of the pipe, oldest first (for an output the kernel cannot move them to). Gives the
  // number read, or -1 on an error.
  int64_t readOut(void* buffer, size_t count);

 private:
  UniqueFd read_, write_;
};

}  // namespace platform
