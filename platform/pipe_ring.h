#pragma once
// A ring of pipes that carries bytes of memory and of files, in the order they were taken, to the current position
// of one file in large moves. File bytes enter a pipe as references to the file's cached pages, so the kernel copies
// each byte once, into the output, and many short pieces cost one move between them. One pipe fills while a thread
// of its own (PipeWriter) moves the full ones before it to the file, oldest first, so that neither side waits on
// the other's slower moments as long as a pipe is free.
//
// The pipes are opened with the first bytes taken; where they cannot be had, the ring takes nothing. The ring stops
// taking bytes for good when the output refuses to take a pipe (the refused pipe and every one handed over after
// it are then read out and written through memory, in order, at once) or when the kernel cannot take a source's
// pages (what the pipes hold still goes to the file by the thread). Whatever the ring did not take, the caller
// writes another way, after drain().

#include "platform/pipe_writer.h"
#include "platform/splice_pipe.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class PipeRing {
 public:
  // The pipes in the ring, and the room asked for in each: the usual limit for a program (the system may give less).
  static constexpr size_t kPipes = 8;
  static constexpr size_t kPipeBytes = 1u << 20;

  // Bytes go to the current position of `out`, which must stay open, and be written or moved by nobody else, while
  // the ring holds bytes.
  explicit PipeRing(int out) : out_(out) {}
  // Lets the move in progress finish and ends the thread; bytes still held are dropped (the end of a failed run).
  ~PipeRing() = default;
  PipeRing(const PipeRing&) = delete;
  PipeRing& operator=(const PipeRing&) = delete;

  // True until the ring has stopped taking bytes (it may still hold some).
  bool takesBytes() const { return taking_; }

  // Takes up to `count` bytes of memory, handing each pipe that fills to the thread. Gives how many went in: all,
  // or fewer once the ring stops taking bytes; -1 when the file or a pipe could not be written (errno tells why).
  int64_t takeFromMemory(const void* data, size_t count);
  // Takes up to `count` bytes at `position` of `in`, as references to its pages. Gives how many went in: all, or
  // fewer once the ring stops taking bytes; -1 when the file or a pipe could not be written (errno tells why), -2
  // when `in` has no bytes there or cannot be read.
  int64_t takeFromFile(int in, int64_t position, size_t count);
  // Returns once every byte taken is in the file. False when the file could not be written (errno tells why).
  bool drain();

 private:
  static_assert(kPipes <= PipeWriter::kMaxQueued);

  // Opens the pipes with the first bytes; false when the ring takes no bytes.
  bool ready();
  // Hands the filling pipe, when it holds bytes, to the thread and goes on with the next one, first waiting for the
  // thread to be done with it.
  bool handOver();
  // Waits until the oldest pipe handed over is in the file; where the output refused it, its bytes and then those
  // of every pipe handed over after it (which the thread leaves untouched) go through memory.
  bool finishOldest();
  bool finishAll();
  bool writeThroughMemory(SplicePipe& pipe, size_t bytes);

  int out_;
  bool opened_ = false;
  bool taking_ = true;
  SplicePipe pipes_[kPipes];
  // The bytes each pipe holds; the `handed_` pipes before the filling one are the thread's, oldest first.
  size_t held_[kPipes] = {};
  size_t filling_ = 0;
  size_t handed_ = 0;
  // Made with the first pipe handed over; ended before the pipes are closed.
  std::unique_ptr<PipeWriter> writer_;
};

}  // namespace platform
