#pragma once
// Moves the bytes of pipes into a file on a thread of its own, pipe after pipe in the order they were handed over,
// so that the caller fills further pipes while the ones before are written: gathering the bytes and writing the
// file overlap, and a moment where one side is slower costs the other nothing as long as a pipe is queued or free.
// The thread starts with the first pipe handed over and ends with the writer; where no thread can be started, each
// pipe is written at once, by the caller.

#include "platform/splice_pipe.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class PipeWriter {
 public:
  // The most pipes waiting or being written at once.
  static constexpr size_t kMaxQueued = 8;

  // Bytes go to the current position of `out`, which must stay open while the writer lives.
  explicit PipeWriter(int out) : out_(out) {}
  // Lets the pipe being written finish, then ends the thread; pipes still waiting are left as they are.
  ~PipeWriter();
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // Queues the oldest `bytes` bytes of `pipe` to be moved to the file after every pipe queued before. At most
  // kMaxQueued pipes may be queued whose results were not yet taken (finish). `pipe` must stay open until its result
  // is taken, and nothing else may touch its reading end or the file's position meanwhile.
  void start(SplicePipe& pipe, size_t bytes);

  struct Result {
    size_t moved = 0;  // bytes of the pipe now in the file
    int error = 0;     // errno of the move that failed; 0 when every byte was moved
  };
  // Waits until the oldest queued pipe whose result was not yet taken is written (or failed), and gives its result;
  // an idle writer gives {0, 0}. Once a move has failed, the pipes queued after it are not touched: each gives
  // {0, that error}, its bytes still in it, so that the caller can write them another way, in order.
  Result finish();

 private:
  struct Job {
    SplicePipe* pipe = nullptr;
    size_t bytes = 0;
    Result result;
  };
  void run();
  // Moves the job's pipe, or, after a failed move, leaves it with that error.
  void moveJob(Job& job);

  int out_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // A ring of jobs; counts of jobs since the start: queued, moved (result known), and taken by finish.
  Job jobs_[kMaxQueued];
  uint64_t queued_ = 0, moved_ = 0, taken_ = 0;
  int failedWith_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
