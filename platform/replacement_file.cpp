#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <random>

namespace platform {

namespace {

// The base of the target's name, shortened so that the new name stays within a file system's name limit.
std::string shortBaseName(const std::string& path) {
  constexpr size_t kLongestBase = 200;
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > kLongestBase) base.resize(kLongestBase);
  return base;
}

// A fresh, unguessable part of a name: the process, a counter and random bits.
std::string uniquePart() {
  static std::atomic<unsigned> counter{0};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string part = std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-";
  uint64_t bits = random();
  for (int i = 0; i < 8; ++i, bits /= 36) part += kDigits[bits % 36];
  return part;
}

}  // namespace

std::string folderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;
    return;
  }
  // Only a plain file (or a link, which is replaced) may be replaced: a rename over a device, a FIFO or a folder
  // would take the system's own name away.
  struct stat existing;
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return;
  }
  const std::string stem = folderOfPath(target) + "/." + shortBaseName(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = stem + uniquePart() + ".tmp";
    // Registered before it exists, so that no moment has the file without its cleanup.
    cleanup_.add(temporary_, false);
    fd_.reset(openFile(temporary_, OpenMode::CreateExclusive, 0666));
    if (fd_.valid()) return;
    const int reason = errno;
    cleanup_.remove();
    errno = reason;
    if (reason != EEXIST) break;
  }
  temporary_.clear();
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::move(other.fd_)),
      cleanup_(std::move(other.cleanup_)) {
  other.temporary_.clear();
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    fd_ = std::move(other.fd_);
    cleanup_ = std::move(other.cleanup_);
  }
  return *this;
}

bool ReplacementFile::commit() {
  if (!fd_.valid()) {
    errno = EBADF;
    return false;
  }
  if (fd_.reset() != 0 || renameFile(temporary_, target_) != 0) {
    const int reason = errno;
    discard();
    errno = reason;
    return false;
  }
  cleanup_.remove();
  temporary_.clear();
  return true;
}

int ReplacementFile::publish() {
  if (!fd_.valid()) {
    errno = EBADF;
    return -1;
  }
  if (renameFile(temporary_, target_) != 0) {
    const int reason = errno;
    discard();
    errno = reason;
    return -1;
  }
  cleanup_.remove();
  temporary_.clear();
  return fd_.release();
}

void ReplacementFile::discard() {
  fd_.reset();
  if (!temporary_.empty()) removeFile(temporary_);
  temporary_.clear();
  cleanup_.remove();
}

bool replaceFileContents(const std::string& target, const void* data, size_t size) {
  ReplacementFile file(target);
  if (!file.valid()) return false;
  if (!writeFully(file.fd(), data, size)) {
    const int reason = errno;
    file.discard();
    errno = reason;
    return false;
  }
  return file.commit();
}

bool isSameExistingFile(const std::string& first, const std::string& second) {
  struct stat a;
  struct stat b;
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
