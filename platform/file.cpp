#include "platform/file.h"

#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

int flagsFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadOnly:
      return O_RDONLY;
    case OpenMode::ReadWrite:
      return O_RDWR;
    case OpenMode::WriteTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::ReadWriteTruncate:
      return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::WriteCreate:
      return O_WRONLY | O_CREAT;
    case OpenMode::ReadWriteCreate:
      return O_RDWR | O_CREAT;
    case OpenMode::CreateExclusive:
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

}  // namespace

int openFile(const std::string& path, OpenMode mode, int permissions) {
  // Opened without waiting, so that a FIFO without a writer (or a device that waits for a carrier) cannot hold
  // the program in open(); the files we read are then checked to be plain files, and waiting reads and writes
  // are switched back on.
  int fd;
  do {
    fd = ::open(path.c_str(), flagsFor(mode) | O_CLOEXEC | O_NONBLOCK, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info;
  int refusal = 0;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    refusal = EISDIR;
  } else if ((mode == OpenMode::ReadOnly || mode == OpenMode::ReadWrite) && !S_ISREG(info.st_mode)) {
    refusal = EINVAL;
  } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    refusal = EINVAL;
  }
  const int flags = refusal == 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (refusal == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) refusal = errno;
  if (refusal != 0) {
    ::close(fd);
    errno = refusal;
    return -1;
  }
  return fd;
}

bool isRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int closeFile(int fd) {
  // A close interrupted by a signal has still released the descriptor on Linux: never retry it.
  return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}

namespace {

// Repeats `step(done)` (one read or write of the bytes from `done` on) until `count` bytes are moved, a step moves
// nothing or a step fails for another reason than a signal. The bytes moved, or -1.
template <typename Step>
int64_t transferFully(size_t count, Step step) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = step(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// A write that moved nothing has no errno of its own: the device is taken to be full.
bool wroteAll(int64_t written, size_t count) {
  if (written < 0) return false;
  if (static_cast<size_t>(written) < count) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

off_t at(int64_t position, size_t done) { return static_cast<off_t>(position + static_cast<int64_t>(done)); }

}  // namespace

int64_t readFully(int fd, void* buffer, size_t count) {
  auto* out = static_cast<char*>(buffer);
  return transferFully(count, [&](size_t done) { return ::read(fd, out + done, count - done); });
}

int64_t readFullyAt(int fd, void* buffer, size_t count, int64_t position) {
  auto* out = static_cast<char*>(buffer);
  return transferFully(count, [&](size_t done) { return ::pread(fd, out + done, count - done, at(position, done)); });
}

bool writeFully(int fd, const void* buffer, size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  return wroteAll(transferFully(count, [&](size_t done) { return ::write(fd, in + done, count - done); }), count);
}

bool writeFullyAt(int fd, const void* buffer, size_t count, int64_t position) {
  const auto* in = static_cast<const char*>(buffer);
  return wroteAll(
      transferFully(count, [&](size_t done) { return ::pwrite(fd, in + done, count - done, at(position, done)); }),
      count);
}

int truncateFile(int fd, int64_t size) {
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : -1;
}

int64_t seekFile(int fd, int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::Current ? SEEK_CUR : from == SeekFrom::End ? SEEK_END : SEEK_SET;
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t tellFile(int fd) { return seekFile(fd, 0, SeekFrom::Current); }

int64_t sizeOfFile(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool isRegularOrDeviceFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t sizeOfPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : -1; }

int renameFile(const std::string& from, const std::string& to) {
  ResultRename rename(to);
  const int result = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
  rename.finished(result == 0);
  return result;
}

}  // namespace platform
