#include "joindle/output/output_file.h"

#include "joindle/error.h"
#include "platform/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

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
    start_ = position_ = static_cast<uint64_t>(size);
    writePath_ = path;
  } else {
    fd_ = createTemporarySibling(path, writePath_);
    // A program that removes its unfinished files when a signal ends it removes this one too.
    cleanup_.add(writePath_, false);
  }
  buffer_.reset(new uint8_t[kBufferBytes]);
  ring_.emplace(fd_.get());
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  ring_.reset();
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

void OutputFile::writeBuffer() {
  drainPipes();
  if (used_ == 0) return;
  if (!platform::writeFully(fd_.get(), buffer_.get(), used_)) writeFailed();
  used_ = 0;
}

void OutputFile::drainPipes() {
  if (!ring_->drain()) writeFailed();
}

uint64_t OutputFile::pipeRun(const Run& run) {
  if (!ring_->takesBytes()) return 0;
  // The buffer's bytes go first.
  const int64_t sent = ring_->takeFromMemory(buffer_.get(), used_);
  if (sent < 0) writeFailed();
  if (static_cast<size_t>(sent) < used_) {
    // The pipes take no more: the rest of the buffer follows what they held straight to the file.
    drainPipes();
    if (!platform::writeFully(fd_.get(), buffer_.get() + sent, used_ - static_cast<size_t>(sent))) writeFailed();
    used_ = 0;
    return 0;
  }
  used_ = 0;
  const int64_t piped = ring_->takeFromFile(run.fd, static_cast<int64_t>(run.from), run.bytes);
  if (piped == -1) writeFailed();
  if (piped < 0) throw JoindleError("Unable to read file : " + run.sourcePath);
  return static_cast<uint64_t>(piped);
}

void OutputFile::copyRun() {
  if (run_.bytes > 0) {
    Run run = std::move(run_);
    run_ = {};
    // A run as long as a pipe gains nothing by gathering: the kernel copies it straight to the file.
    const uint64_t piped = run.bytes < platform::PipeRing::kPipeBytes ? pipeRun(run) : 0;
    run.from += piped;
    run.bytes -= piped;
    if (run.bytes > 0) {
      // The bytes before the run go first.
      writeBuffer();
      if (kernelCopy_) {
        const int64_t copied = platform::copyFileRange(run.fd, static_cast<int64_t>(run.from), fd_.get(), run.bytes);
        if (copied == -2) {
          kernelCopy_ = false;
        } else if (copied == -1) {
          writeFailed();
        } else if (copied != static_cast<int64_t>(run.bytes)) {
          throw JoindleError("Unable to read file : " + run.sourcePath);
        }
      }
      if (!kernelCopy_) appendFrom(run.fd, run.from, run.bytes, run.sourcePath);
    }
    if (run.zeroAfter) appendZeros(1);
  }
}

void OutputFile::flush() {
  copyRun();
  writeBuffer();
}

void OutputFile::append(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == kBufferBytes) writeBuffer();
    const size_t n = std::min(size, kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void OutputFile::appendZeros(size_t count) {
  while (count > 0) {
    if (used_ == kBufferBytes) writeBuffer();
    const size_t n = std::min(count, kBufferBytes - used_);
    std::memset(buffer_.get() + used_, 0, n);
    used_ += n;
    count -= n;
  }
}

void OutputFile::appendFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  while (size > 0) {
    if (used_ == kBufferBytes) writeBuffer();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, kBufferBytes - used_));
    if (platform::readFullyAt(fd, buffer_.get() + used_, n, static_cast<int64_t>(position)) !=
        static_cast<int64_t>(n)) {
      throw JoindleError("Unable to read file : " + sourcePath);
    }
    used_ += n;
    position += n;
    size -= n;
  }
}

void OutputFile::write(const void* data, size_t size) {
  copyRun();
  append(data, size);
  position_ += size;
}

void OutputFile::zeros(size_t count) {
  copyRun();
  appendZeros(count);
  position_ += count;
}

uint8_t* OutputFile::claim(size_t size) {
  if (size > kBufferBytes) return nullptr;
  copyRun();
  if (kBufferBytes - used_ < size) writeBuffer();
  uint8_t* room = buffer_.get() + used_;
  used_ += size;
  position_ += size;
  return room;
}

void OutputFile::copyFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  copyRun();
  appendFrom(fd, position, size, sourcePath);
  position_ += size;
}

OutputFile::FileIdentity OutputFile::identityOf(int fd) {
  for (const auto& [known, identity] : identities_) {
    if (known == fd) return identity;
  }
  struct stat status;
  // A descriptor that cannot be asked gets an identity of its own: it continues only its own runs.
  FileIdentity identity{~uint64_t{0}, static_cast<uint64_t>(fd)};
  if (::fstat(fd, &status) == 0)
    identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  identities_.emplace_back(fd, identity);
  return identity;
}

bool OutputFile::runReads(int fd) { return run_.bytes > 0 && (run_.fd == fd || identityOf(run_.fd) == identityOf(fd)); }

bool OutputFile::runContinuesAt(int fd, uint64_t position) {
  return !run_.zeroAfter && run_.from + run_.bytes == position && runReads(fd);
}

void OutputFile::copyRange(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  if (size == 0) return;
  if (!kernelCopy_) {
    copyFrom(fd, position, size, sourcePath);
    return;
  }
  position_ += size;
  if (runContinuesAt(fd, position)) {
    run_.bytes += size;
    return;
  }
  // The buffer stays: its bytes go out with the run, ahead of it.
  copyRun();
  run_ = {fd, position, size, false, sourcePath};
}

void OutputFile::padByte() {
  if (run_.bytes > 0 && !run_.zeroAfter) {
    run_.zeroAfter = true;
    ++position_;
  } else {
    zeros(1);
  }
}

bool OutputFile::zeroKeptBackAt(int fd, uint64_t position) {
  return run_.zeroAfter && run_.from + run_.bytes == position && runReads(fd);
}

void OutputFile::takeSourceZero() {
  if (run_.bytes == 0 || !run_.zeroAfter) return;
  run_.zeroAfter = false;
  ++run_.bytes;
}

void OutputFile::patch(uint64_t position, const void* data, size_t size) {
  // Patched fields lie in bytes written by write, never in a run: the run is copied and the pipe emptied first so
  // that the file and the buffer are again one sequence.
  copyRun();
  drainPipes();
  // The file now holds every byte taken on but the buffer's.
  const uint64_t inFile = position_ - used_;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The part still in the buffer is changed there, the rest in the file.
  if (position + size > inFile) {
    const uint64_t from = std::max(position, inFile);
    std::memcpy(buffer_.get() + (from - inFile), bytes + (from - position), position + size - from);
    size = from > position ? static_cast<size_t>(from - position) : 0;
  }
  if (size > 0 && !platform::writeFullyAt(fd_.get(), bytes, size, static_cast<int64_t>(position))) writeFailed();
}

void OutputFile::commit() {
  flush();
  ring_.reset();
  if (fd_.reset() != 0) writeFailed();
  if (!append_ && platform::renameFile(writePath_, path_) != 0) {
    throw JoindleError("Unable to create file : " + path_ + " (" + std::strerror(errno) + ")");
  }
  committed_ = true;
}

}  // namespace joindle
