#include "avi/avi_file.h"

#include "platform/file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Large enough that header values and small chunks cost no system call of their own.
constexpr size_t kWriteBufferSize = 64 * 1024;

}  // namespace

struct AviFile {
  std::string path;
  platform::UniqueFd fd;
  // The position the caller sees: the descriptor's position plus what is still buffered.
  int64_t position = 0;
  std::vector<uint8_t> pending;
  bool writeFailed = false;

  // Writes the bytes at the descriptor's position, which is where the buffered bytes begin. A failure is
  // remembered and reported with the number of bytes that did reach the file.
  bool writeOut(const void* data, size_t n) {
    const int64_t before = position - static_cast<int64_t>(pending.size());
    if (platform::writeFully(fd.get(), data, n)) return true;
    writeFailed = true;
    const int64_t after = platform::tellFile(fd.get());
    const int64_t written = after >= before ? after - before : 0;
    const int reason = errno;
    // The line says which file and why, and ends, so that whatever is printed next stands apart.
    std::printf("file_write error requested : %zu wrote :%" PRId64 " to %s (%s)\n", n, written, path.c_str(),
                std::strerror(reason));
    std::fflush(stdout);
    return false;
  }

  // Hands the buffered bytes to the file.
  bool flush() {
    if (pending.empty()) return true;
    const bool written = writeOut(pending.data(), pending.size());
    pending.clear();
    return written;
  }
};

namespace {

int openDescriptor(const std::string& path, int mode) {
  // New files get what any new file gets: 0666 less the umask.
  constexpr int kNewFilePermissions = 0666;
  switch (mode) {
    case kAviReadBinary:
    case kAviReadText:
      return platform::openFile(path, platform::OpenMode::ReadOnly);
    case kAviWriteBinary:
      // Whatever had the name goes first; the new file is then made exclusively and never through a link, so
      // a name planted between the two steps cannot redirect the output.
      platform::removeFile(path);
      return platform::openFile(path, platform::OpenMode::CreateExclusive, kNewFilePermissions);
    case kAviWriteText:
      return platform::openFile(path, platform::OpenMode::WriteTruncate, kNewFilePermissions);
    case kAviReadWrite:
      return platform::openFile(path, platform::OpenMode::ReadWriteCreate, kNewFilePermissions);
    default:
      return -1;
  }
}

}  // namespace

AviFile* aviFileOpen(const std::string& path, int mode) {
  const int fd = openDescriptor(path, mode);
  if (fd < 0) {
    // The caller may still want to say why.
    const int error = errno;
    std::printf("Failed to open file: %s\n", path.c_str());
    errno = error;
    return nullptr;
  }
  auto* file = new (std::nothrow) AviFile;
  if (!file) {
    platform::closeFile(fd);
    return nullptr;
  }
  file->fd.reset(fd);
  file->path = path;
  if (mode == kAviReadWrite) file->position = platform::seekFile(fd, 0, platform::SeekFrom::End);
  if (file->position < 0) {
    delete file;
    return nullptr;
  }
  return file;
}

int aviFileClose(AviFile* file) {
  if (!file) return 1;
  const bool flushed = file->flush();
  const bool closed = file->fd.reset() == 0;
  const bool ok = flushed && closed && !file->writeFailed;
  delete file;
  return ok ? 0 : 1;
}

int64_t aviFileTell(AviFile* file) { return file ? file->position : -1; }

int aviFileSeek(AviFile* file, int64_t offset, int origin) {
  if (!file || origin < 0 || origin > 2) return 1;
  if (!file->flush()) return 1;
  const platform::SeekFrom from = origin == 0   ? platform::SeekFrom::Start
                                  : origin == 1 ? platform::SeekFrom::Current
                                                : platform::SeekFrom::End;
  const int64_t position = platform::seekFile(file->fd.get(), offset, from);
  if (position < 0) return 1;
  file->position = position;
  return 0;
}

int64_t aviFileRead(AviFile* file, void* buffer, size_t n) {
  if (!file || !file->flush()) return -1;
  const int64_t count = platform::readFully(file->fd.get(), buffer, n);
  if (count > 0) file->position += count;
  return count;
}

int64_t aviFileWrite(AviFile* file, const void* data, size_t n) {
  if (!file) return 0;
  if (file->pending.size() + n > kWriteBufferSize) {
    if (!file->flush()) return 0;
    if (n >= kWriteBufferSize) {
      if (!file->writeOut(data, n)) return 0;
      file->position += static_cast<int64_t>(n);
      return static_cast<int64_t>(n);
    }
  }
  if (file->pending.capacity() < kWriteBufferSize) file->pending.reserve(kWriteBufferSize);
  const auto* bytes = static_cast<const uint8_t*>(data);
  file->pending.insert(file->pending.end(), bytes, bytes + n);
  file->position += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t aviFileSize(AviFile* file) {
  if (!file || !file->flush()) return -1;
  return platform::sizeOfFile(file->fd.get());
}

namespace {

int writeBytes(const uint8_t* bytes, size_t n, AviFile* file) {
  return aviFileWrite(file, bytes, n) == static_cast<int64_t>(n) ? 0 : 1;
}

bool readBytes(uint8_t* bytes, size_t n, AviFile* file) {
  return aviFileRead(file, bytes, n) == static_cast<int64_t>(n);
}

}  // namespace

int writeLe64(uint64_t value, AviFile* file) {
  uint8_t bytes[8];
  putLe64(bytes, value);
  return writeBytes(bytes, sizeof bytes, file);
}

int writeLe32(uint32_t value, AviFile* file) {
  uint8_t bytes[4];
  putLe32(bytes, value);
  return writeBytes(bytes, sizeof bytes, file);
}

int writeLe16(uint16_t value, AviFile* file) {
  uint8_t bytes[2];
  putLe16(bytes, value);
  return writeBytes(bytes, sizeof bytes, file);
}

int writeU8(uint8_t value, AviFile* file) { return writeBytes(&value, 1, file); }

int readLe32(uint32_t* out, AviFile* file) {
  uint8_t bytes[4];
  if (!readBytes(bytes, sizeof bytes, file)) return 1;
  *out = getLe32(bytes);
  return 0;
}

int readLe16(uint16_t* out, AviFile* file) {
  uint8_t bytes[2];
  if (!readBytes(bytes, sizeof bytes, file)) return 1;
  *out = getLe16(bytes);
  return 0;
}

int readU8(uint8_t* out, AviFile* file) {
  uint8_t byte;
  if (!readBytes(&byte, 1, file)) return 1;
  *out = byte;
  return 0;
}
