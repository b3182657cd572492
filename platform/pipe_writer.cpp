/*
 * Queues pipes in a fixed ring of jobs and moves them to the file one at a time. The counters
 * satisfy taken_ <= moved_ <= queued_, and mutex_ guards them once the thread runs; changed_
 * signals both new work and finished work.
 */
#include "platform/pipe_writer.h"

#include <cerrno>
#include <system_error>

namespace platform {

PipeWriter::~PipeWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PipeWriter::start(SplicePipe& pipe, size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The ninth job (queued_ at 8) reuses slot 0, which is free only because the first result was
    // taken before.
    jobs_[queued_ % kMaxQueued] = {&pipe, bytes, {}};
    ++queued_;
  }
  if (thread_.joinable()) {
    changed_.notify_all();
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the pipe is written here and now (those before it were too).
    Job& job = jobs_[moved_ % kMaxQueued];
    moveJob(job);
    ++moved_;
  }
}

void PipeWriter::moveJob(Job& job) {
  if (failedWith_ != 0) {
    job.result = {0, failedWith_};
    return;
  }
  job.result.moved = job.pipe->moveToFile(out_, job.bytes);
  if (job.result.moved < job.bytes) failedWith_ = job.result.error = errno;
}

PipeWriter::Result PipeWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ == queued_) return {};
  changed_.wait(lock, [this] { return moved_ > taken_; });
  return jobs_[taken_++ % kMaxQueued].result;
}

void PipeWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return moved_ < queued_ || stopping_; });
    if (stopping_) return;
    Job& job = jobs_[moved_ % kMaxQueued];
    // The move may block for long, so start and finish must be able to take the lock meanwhile;
    // the job's slot is not reused until moved_ passes it.
    lock.unlock();
    moveJob(job);
    lock.lock();
    ++moved_;
    changed_.notify_all();
  }
}

}  // namespace platform
