/*
 * Queues bytes from files and from memory in one pipe, then drains them in arrival order into a
 * file or a buffer. open() has to succeed first. Calls interrupted by a signal are retried here,
 * so callers never see EINTR.
 */
#include "platform/splice_pipe.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

bool SplicePipe::open(size_t capacity) {
  int ends[2];
  // Non-blocking, so that a full pipe is reported rather than waited on: only this program empties it.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read_.reset(ends[0]);
  write_.reset(ends[1]);
  ::fcntl(write_.get(), F_SETPIPE_SZ, static_cast<int>(capacity));
  return true;
}

int64_t SplicePipe::takeFromFile(int in, int64_t position, size_t count) {
  static_assert(sizeof(loff_t) == 8, "64-bit file positions");
  for (;;) {
    // Each try starts from a fresh copy, since splice advances the offset it is given; the file's
    // own position stays untouched.
    loff_t from = position;
    const ssize_t n = ::splice(in, &from, write_.get(), nullptr, count, SPLICE_F_NONBLOCK);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return -2;
    // -3 lets the caller queue the same bytes through takeFromMemory() instead.
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? -3 : -1;
  }
}

int64_t SplicePipe::takeFromMemory(const void* data, size_t count) {
  for (;;) {
    const ssize_t n = ::write(write_.get(), data, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? -2 : -1;
  }
}

size_t SplicePipe::moveToFile(int out, size_t count) {
  size_t moved = 0;
  while (moved < count) {
    const ssize_t n = ::splice(read_.get(), nullptr, out, nullptr, count - moved, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero result sets no errno, yet callers read it after a short count.
      if (n == 0) errno = EIO;
      break;
    }
    moved += static_cast<size_t>(n);
  }
  return moved;
}

int64_t SplicePipe::readOut(void* buffer, size_t count) {
  for (;;) {
    const ssize_t n = ::read(read_.get(), buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace platform
