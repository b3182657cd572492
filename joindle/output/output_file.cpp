#include "joindle/output/output_file.h"

#include "joindle/error.h"
#include "platform/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace joindle {

namespace {

constexpr size_t kBufferBytes = 8u << 20;

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new name beside the output; created exclusively, with the usual permissions of a new file.
platform::UniqueFd createTemporarySibling(const std::string& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = folderOf(path) + "/." + baseNameOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
    platform::UniqueFd fd(platform::openFile(name, platform::OpenMode::CreateExclusive, 0666));
    if (fd.valid()) return fd;
    if (errno != EEXIST) break;
  }
  throw JoindleError("Unable to create file : " + path);
}

}  // namespace

OutputFile::OutputFile(const std::string& path, bool append) : path_(path), append_(append) {
  if (platform::isDirectory(path)) throw JoindleError("The output is a folder : " + path);
  // The finished file is renamed over the output: a device or FIFO must never lose its name that way.
  struct stat existing;
  if (!append && ::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    throw JoindleError("The output is not a plain file : " + path);
  }
  if (append) {
    fd_.reset(platform::openFile(path, platform::OpenMode::ReadWrite));
    if (!fd_.valid()) throw JoindleError("Unable to open the output to append to : " + path);
    const int64_t size = platform::sizeOfFile(fd_.get());
    if (size < 0 || platform::seekFile(fd_.get(), size, platform::SeekFrom::Start) != size) {
      throw JoindleError("Unable to open the output to append to : " + path);
    }
    start_ = flushed_ = static_cast<uint64_t>(size);
    writePath_ = path;
  } else {
    fd_ = createTemporarySibling(path, writePath_);
    // A program that removes its unfinished files when a signal ends it removes this one too.
    cleanup_.add(writePath_, false);
  }
  buffer_.resize(kBufferBytes);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  if (append_) {
    if (!fd_.valid()) fd_.reset(platform::openFile(writePath_, platform::OpenMode::ReadWrite));
    if (fd_.valid()) platform::truncateFile(fd_.get(), static_cast<int64_t>(start_));
    fd_.reset();
  } else {
    fd_.reset();
    platform::removeFile(writePath_);
  }
}

void OutputFile::writeFailed() const {
  throw JoindleError("Unable to write to file : " + path_ + " (" + std::strerror(errno) + ")");
}

void OutputFile::flush() {
  if (used_ == 0) return;
  if (!platform::writeFully(fd_.get(), buffer_.data(), used_)) writeFailed();
  flushed_ += used_;
  used_ = 0;
}

void OutputFile::write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == buffer_.size()) flush();
    const size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void OutputFile::zeros(size_t count) {
  while (count > 0) {
    if (used_ == buffer_.size()) flush();
    const size_t n = std::min(count, buffer_.size() - used_);
    std::memset(buffer_.data() + used_, 0, n);
    used_ += n;
    count -= n;
  }
}

uint8_t* OutputFile::claim(size_t size) {
  if (size > buffer_.size()) return nullptr;
  if (buffer_.size() - used_ < size) flush();
  uint8_t* room = buffer_.data() + used_;
  used_ += size;
  return room;
}

void OutputFile::copyFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  while (size > 0) {
    if (used_ == buffer_.size()) flush();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, buffer_.size() - used_));
    if (platform::readFullyAt(fd, buffer_.data() + used_, n, static_cast<int64_t>(position)) !=
        static_cast<int64_t>(n)) {
      throw JoindleError("Unable to read file : " + sourcePath);
    }
    used_ += n;
    position += n;
    size -= n;
  }
}

void OutputFile::copyRange(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  if (kernelCopy_ && size > 0) {
    flush();
    const int64_t copied = platform::copyFileRange(fd, static_cast<int64_t>(position), fd_.get(), size);
    if (copied == static_cast<int64_t>(size)) {
      flushed_ += size;
      return;
    }
    if (copied >= 0) throw JoindleError("Unable to read file : " + sourcePath);
    if (copied == -1) writeFailed();
    kernelCopy_ = false;
  }
  copyFrom(fd, position, size, sourcePath);
}

void OutputFile::patch(uint64_t position, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The part still in the buffer is changed there, the rest in the file.
  if (position + size > flushed_) {
    const uint64_t from = std::max(position, flushed_);
    std::memcpy(buffer_.data() + (from - flushed_), bytes + (from - position), position + size - from);
    size = from > position ? static_cast<size_t>(from - position) : 0;
  }
  if (size > 0 && !platform::writeFullyAt(fd_.get(), bytes, size, static_cast<int64_t>(position))) writeFailed();
}

void OutputFile::commit() {
  flush();
  if (fd_.reset() != 0) writeFailed();
  if (!append_ && platform::renameFile(writePath_, path_) != 0) {
    throw JoindleError("Unable to create file : " + path_ + " (" + std::strerror(errno) + ")");
  }
  committed_ = true;
}

}  // namespace joindle
