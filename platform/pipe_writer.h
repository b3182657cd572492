#pragma once
// Moves the bytes of pipes into a file on a thread of its own, one pipe at a time, so that the caller fills the
// next pipe while the last one is written: gathering the bytes and writing the file overlap. The thread starts
// with the first pipe handed over and ends with the writer; where no thread can be started, the pipe is written at
// once, by the caller.

#include "platform/splice_pipe.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace platform {

class PipeWriter {
 public:
  // Bytes go to the current position of `out`, which must stay open while the writer lives.
  explicit PipeWriter(int out) : out_(out) {}
  // Lets the pipe being written finish, then ends the thread.
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // Has the thread move the oldest `bytes` bytes of `pipe` to the file. The pipe before must be done (finish).
  // `pipe` must stay open until then, and nothing else may touch its reading end or the file's position.
  void start(SplicePipe& pipe, size_t bytes);

  struct Result {
    size_t moved = 0;  // bytes of the pipe now in the file
    int error = 0;     // errno of the move that failed; 0 when every byte was moved
  };
  // Waits until the pipe handed over last is written (or failed); an idle writer gives {0, 0}.
  Result finish();

 private:
  void run();
  Result move(SplicePipe& pipe, size_t bytes) const;

  int out_;
  std::mutex mutex_;
  std::condition_variable changed_;
  SplicePipe* pipe_ = nullptr;  // the pipe to write; null when idle
  size_t bytes_ = 0;
  bool busy_ = false;  // a pipe was handed over and its result not yet taken
  bool stopping_ = false;
  Result result_;
  std::thread thread_;
};

}  // namespace platform
