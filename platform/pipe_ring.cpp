/*
 * Sends bytes to one file through a ring of pipes: the take methods fill the current pipe,
 * handOver queues it for the writer and steps on, and finishOldest collects results in queue
 * order. The ring's own counters belong to the calling thread, so they need no lock. Once taking_
 * turns false it stays so, and a short count tells the caller where to continue after drain.
 */
#include "platform/pipe_ring.h"

#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

bool PipeRing::ready() {
  if (taking_ && !opened_) {
    opened_ = true;
    for (SplicePipe& pipe : pipes_) {
      if (!pipe.open(kPipeBytes)) {
        taking_ = false;
        break;
      }
    }
  }
  return taking_;
}

int64_t PipeRing::takeFromMemory(const void* data, size_t count) {
  if (!ready()) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < count) {
    const int64_t n = pipes_[filling_].takeFromMemory(bytes + sent, count - sent);
    // With bytes already in the pipe, -2 is treated as full: the pipe is handed over and the rest
    // is tried on the next one. From an empty pipe it is a failure.
    if (n == -2 && held_[filling_] > 0) {
      if (!handOver()) return -1;
      if (taking_) continue;
      break;
    }
    if (n <= 0) return -1;
    sent += static_cast<size_t>(n);
    held_[filling_] += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(sent);
}

int64_t PipeRing::takeFromFile(int in, int64_t position, size_t count) {
  if (!ready()) return 0;
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min(count - done, kPipeBytes);
    const int64_t n = pipes_[filling_].takeFromFile(in, position + static_cast<int64_t>(done), want);
    if (n == -2 && held_[filling_] > 0) {
      if (!handOver()) return -1;
      if (taking_) continue;
      break;
    }
    if (n == -2 || n == -3) {
      // The kernel cannot take this file's pages.
      taking_ = false;
      break;
    }
    if (n <= 0) return -2;
    done += static_cast<size_t>(n);
    held_[filling_] += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool PipeRing::drain() { return handOver() && finishAll(); }

bool PipeRing::handOver() {
  if (held_[filling_] == 0) return true;
  if (!writer_) writer_ = std::make_unique<PipeWriter>(out_);
  writer_->start(pipes_[filling_], held_[filling_]);
  ++handed_;
  filling_ = (filling_ + 1) % kPipes;
  // The pipe to fill next is free once the thread is done with it.
  return handed_ < kPipes || finishOldest();
}

bool PipeRing::finishAll() {
  while (handed_ > 0) {
    if (!finishOldest()) return false;
  }
  return true;
}

bool PipeRing::finishOldest() {
  // With filling_ at 2 and handed_ at 3 this is (2 + 8 - 3) % 8 = 7, then 0 and 1 follow; with all
  // 8 handed over it is the filling pipe itself.
  const size_t oldest = (filling_ + kPipes - handed_) % kPipes;
  const PipeWriter::Result result = writer_->finish();
  const size_t left = std::exchange(held_[oldest], 0) - result.moved;
  --handed_;
  if (left == 0) return true;
  // The move may have failed on the writer's thread, and errno is per thread, so it is set again
  // here for the caller.
  errno = result.error;
  if (errno != EINVAL) return false;
  // The output refuses pipes: this one's bytes go through memory, then, in their turn, those of the pipes after it,
  // so that whatever is written next follows them.
  taking_ = false;
  return writeThroughMemory(pipes_[oldest], left) && finishAll();
}

bool PipeRing::writeThroughMemory(SplicePipe& pipe, size_t bytes) {
  uint8_t chunk[64 << 10];
  while (bytes > 0) {
    const int64_t n = pipe.readOut(chunk, std::min(bytes, sizeof chunk));
    if (n <= 0 || !writeFully(out_, chunk, static_cast<size_t>(n))) return false;
    bytes -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
