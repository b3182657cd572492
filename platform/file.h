#pragma once
// 64-bit file I/O over POSIX descriptors. Paths are UTF-8. Reads and writes loop over short transfers and
// EINTR, so a read returns less than asked only at the end of the file and a write either writes everything
// or fails. Descriptors are opened close-on-exec.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

enum class OpenMode {
  ReadOnly,           // existing file, read
  ReadWrite,          // existing file, read and write
  WriteTruncate,      // create or truncate, write
  ReadWriteTruncate,  // create or truncate, read and write
  WriteCreate,        // create if missing, keep contents, write
  ReadWriteCreate,    // create if missing, keep contents, read and write
  CreateExclusive,    // must not exist (links are not followed), read and write
};

// Opens a file without ever waiting in open(). Existing files opened to be read (ReadOnly, ReadWrite) must be
// plain files: a FIFO, socket or device is refused with EINVAL. Files opened to be written may also be devices
// (never a FIFO or socket). A folder is refused with EISDIR. Returns the descriptor or -1 (errno set).
int openFile(const std::string& path, OpenMode mode, int permissions = 0666);
int closeFile(int fd);

// Bytes read (fewer than `count` only at the end of the file), or -1.
int64_t readFully(int fd, void* buffer, size_t count);
// Reads at an absolute position without moving the file position; same result rule.
int64_t readFullyAt(int fd, void* buffer, size_t count, int64_t position);
// True when every byte was written.
bool writeFully(int fd, const void* buffer, size_t count);
// Writes at an absolute position without moving the file position; same result rule.
bool writeFullyAt(int fd, const void* buffer, size_t count, int64_t position);
// Cuts or extends the file to `size` bytes; 0 or -1.
int truncateFile(int fd, int64_t size);

enum class SeekFrom { Start, Current, End };
// The new position, or -1.
int64_t seekFile(int fd, int64_t offset, SeekFrom from);
int64_t tellFile(int fd);
// Size of an open file, or -1.
int64_t sizeOfFile(int fd);

// stat() based queries that never open the file (a FIFO cannot hang them).
bool isRegularOrDeviceFile(const std::string& path);
bool isDirectory(const std::string& path);
// True for an existing plain file (after links): the only kind of input the tools read.
bool isRegularFile(const std::string& path);
// Size in bytes of an existing non-folder, else -1.
int64_t sizeOfPath(const std::string& path);
// 0 on success, -1 otherwise.
int removeFile(const std::string& path);
// Atomic replace within one file system; 0 or -1 (errno set). A rename onto the program's declared result marks
// it as in place for the signal handlers (interrupt_cleanup.h).
int renameFile(const std::string& from, const std::string& to);

// Owns a descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor; returns closeFile's result (0 when there was none).
  int reset(int fd = -1) {
    int result = 0;
    if (fd_ >= 0) result = closeFile(fd_);
    fd_ = fd;
    return result;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform
