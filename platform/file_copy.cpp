/*
 * Loops over copy_file_range, since one call may move fewer bytes than asked.
 */
#include "platform/file_copy.h"

#include <unistd.h>
#include <cerrno>

namespace platform {

int64_t copyFileRange(int in, int64_t inPosition, int out, size_t count) {
  size_t done = 0;
  static_assert(sizeof(off_t) == 8, "64-bit file positions");
  // The kernel advances this copy, leaving the file position of `in` alone.
  off_t position = inPosition;
  while (done < count) {
    const ssize_t n = ::copy_file_range(in, &position, out, nullptr, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Files on different file systems (older kernels), special files, or no support at all.
      const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                               errno == EBADF || errno == ETXTBSY;
      // Falling back is possible only before the first byte; later `out` has already moved, so the
      // same error becomes -1.
      if (unsupported && done == 0) return -2;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

}  // namespace platform
