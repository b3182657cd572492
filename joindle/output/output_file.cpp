#include "joindle/output/output_file.h"

#include "joindle/error.h"
#include "platform/file_copy.h"
#include "platform/splice_pipe.h"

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
// Room asked for in the pipe that gathers runs and the bytes between them; the usual limit for a program.
constexpr size_t kPipeBytes = 1u << 20;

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
  buffer_.reset(new uint8_t[kBufferBytes]);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  writer_.reset();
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
  drainPipe();
  if (used_ == 0) return;
  if (!platform::writeFully(fd_.get(), buffer_.get(), used_)) writeFailed();
  flushed_ += used_;
  used_ = 0;
}

void OutputFile::drainPipe() {
  handOverPipe();
  finishWriter();
}

void OutputFile::handOverPipe() {
  if (piped_ == 0) return;
  const size_t bytes = std::exchange(piped_, 0);
  if (!writer_) writer_ = std::make_unique<platform::PipeWriter>(fd_.get());
  writer_->start(pipes_[filling_], bytes);
  handedBytes_[filling_] = bytes;
  handed_ += bytes;
  ++handedPipes_;
  filling_ = (filling_ + 1) % kPipes;
  // The pipe to fill next is free once the writer is done with it.
  if (handedPipes_ == kPipes) finishOldest();
}

void OutputFile::finishWriter() {
  while (handedPipes_ > 0) finishOldest();
}

void OutputFile::finishOldest() {
  // The pipes handed over are the ones before the filling one.
  const size_t oldest = (filling_ + kPipes - handedPipes_) % kPipes;
  const platform::PipeWriter::Result result = writer_->finish();
  flushed_ += result.moved;
  const size_t bytes = std::exchange(handedBytes_[oldest], 0);
  handed_ -= bytes;
  --handedPipes_;
  const size_t left = bytes - result.moved;
  if (left == 0) return;
  errno = result.error;
  if (errno != EINVAL) writeFailed();
  // The writer leaves the pipes after the refused one as they are: each goes through memory in its turn, now, so
  // that whatever is written next follows them.
  pipeCopy_ = false;
  writeThroughMemory(pipes_[oldest], left);
  finishWriter();
}

void OutputFile::writeThroughMemory(platform::SplicePipe& pipe, size_t bytes) {
  uint8_t chunk[64 << 10];
  while (bytes > 0) {
    const int64_t n = pipe.readOut(chunk, std::min(bytes, sizeof chunk));
    if (n <= 0 || !platform::writeFully(fd_.get(), chunk, static_cast<size_t>(n))) writeFailed();
    flushed_ += static_cast<uint64_t>(n);
    bytes -= static_cast<size_t>(n);
  }
}

bool OutputFile::openPipes() {
  for (platform::SplicePipe& pipe : pipes_) {
    if (!pipe.open(kPipeBytes)) return false;
  }
  return true;
}

uint64_t OutputFile::pipeRun(const Run& run) {
  if (!pipeCopy_) return 0;
  if (!pipes_[0].isOpen() && !openPipes()) {
    pipeCopy_ = false;
    return 0;
  }
  // The buffer's bytes go first.
  size_t sent = 0;
  while (sent < used_) {
    const int64_t n = pipes_[filling_].takeFromMemory(buffer_.get() + sent, used_ - sent);
    if (n == -2 && piped_ > 0) {
      handOverPipe();
      if (pipeCopy_) continue;
      // The pipes went through memory: the rest of the buffer follows them straight to the file.
      if (!platform::writeFully(fd_.get(), buffer_.get() + sent, used_ - sent)) writeFailed();
      flushed_ += used_ - sent;
      used_ = 0;
      return 0;
    }
    if (n <= 0) writeFailed();
    sent += static_cast<size_t>(n);
    piped_ += static_cast<size_t>(n);
  }
  used_ = 0;
  uint64_t done = 0;
  while (done < run.bytes) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(run.bytes - done, kPipeBytes));
    const int64_t n = pipes_[filling_].takeFromFile(run.fd, static_cast<int64_t>(run.from + done), want);
    if (n == -2 && piped_ > 0) {
      handOverPipe();
      if (pipeCopy_) continue;
      break;
    }
    if (n == -2 || n == -3) {
      // The kernel cannot take this file's pages: the rest of the run is copied another way.
      pipeCopy_ = false;
      break;
    }
    if (n <= 0) throw JoindleError("Unable to read file : " + run.sourcePath);
    done += static_cast<uint64_t>(n);
    piped_ += static_cast<size_t>(n);
  }
  return done;
}

void OutputFile::copyRun() {
  if (run_.bytes > 0) {
    Run run = std::move(run_);
    run_ = {};
    // A run as long as a pipe gains nothing by gathering: the kernel copies it straight to the file.
    const uint64_t piped = run.bytes < kPipeBytes ? pipeRun(run) : 0;
    run.from += piped;
    run.bytes -= piped;
    if (run.bytes > 0) {
      // The bytes before the run go first.
      writeBuffer();
      if (kernelCopy_) {
        const int64_t copied = platform::copyFileRange(run.fd, static_cast<int64_t>(run.from), fd_.get(), run.bytes);
        if (copied == static_cast<int64_t>(run.bytes)) {
          flushed_ += run.bytes;
        } else if (copied >= 0) {
          throw JoindleError("Unable to read file : " + run.sourcePath);
        } else if (copied == -1) {
          writeFailed();
        } else {
          kernelCopy_ = false;
        }
      }
      if (!kernelCopy_) copyFrom(run.fd, run.from, run.bytes, run.sourcePath);
    }
    if (run.zeroAfter) zeros(1);
  }
}

void OutputFile::flush() {
  copyRun();
  writeBuffer();
}

void OutputFile::write(const void* data, size_t size) {
  copyRun();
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

void OutputFile::zeros(size_t count) {
  copyRun();
  while (count > 0) {
    if (used_ == kBufferBytes) writeBuffer();
    const size_t n = std::min(count, kBufferBytes - used_);
    std::memset(buffer_.get() + used_, 0, n);
    used_ += n;
    count -= n;
  }
}

uint8_t* OutputFile::claim(size_t size) {
  if (size > kBufferBytes) return nullptr;
  copyRun();
  if (kBufferBytes - used_ < size) writeBuffer();
  uint8_t* room = buffer_.get() + used_;
  used_ += size;
  return room;
}

void OutputFile::copyFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath) {
  copyRun();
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
  drainPipe();
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The part still in the buffer is changed there, the rest in the file.
  if (position + size > flushed_) {
    const uint64_t from = std::max(position, flushed_);
    std::memcpy(buffer_.get() + (from - flushed_), bytes + (from - position), position + size - from);
    size = from > position ? static_cast<size_t>(from - position) : 0;
  }
  if (size > 0 && !platform::writeFullyAt(fd_.get(), bytes, size, static_cast<int64_t>(position))) writeFailed();
}

void OutputFile::commit() {
  flush();
  writer_.reset();
  if (fd_.reset() != 0) writeFailed();
  if (!append_ && platform::renameFile(writePath_, path_) != 0) {
    throw JoindleError("Unable to create file : " + path_ + " (" + std::strerror(errno) + ")");
  }
  committed_ = true;
}

}  // namespace joindle
