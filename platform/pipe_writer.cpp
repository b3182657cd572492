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
    pipe_ = &pipe;
    bytes_ = bytes;
    busy_ = true;
    result_ = {};
  }
  if (thread_.joinable()) {
    changed_.notify_all();
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the pipe is written here and now.
    const Result result = move(pipe, bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    pipe_ = nullptr;
  }
}

PipeWriter::Result PipeWriter::move(SplicePipe& pipe, size_t bytes) const {
  Result result;
  result.moved = pipe.moveToFile(out_, bytes);
  if (result.moved < bytes) result.error = errno;
  return result;
}

PipeWriter::Result PipeWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return pipe_ == nullptr; });
  const Result result = busy_ ? result_ : Result{};
  busy_ = false;
  return result;
}

void PipeWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pipe_ != nullptr || stopping_; });
    if (pipe_ == nullptr) return;
    SplicePipe* pipe = pipe_;
    const size_t bytes = bytes_;
    lock.unlock();
    const Result result = move(*pipe, bytes);
    lock.lock();
    result_ = result;
    pipe_ = nullptr;
    changed_.notify_all();
  }
}

}  // namespace platform
