#include "platform/interrupt_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// A slot is free, being filled (its path not complete yet, so a signal handler passes it by) or in use.
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  int64_t cutBackTo = -1;  // for a file being appended to: its size before
  char path[PATH_MAX];
};

// Fixed storage: the handler may neither allocate nor take a lock.
constexpr int kSlotCount = 64;
Slot slots[kSlotCount];
const char* programName = "";
std::atomic<bool> installed{false};

// Whether the program's result is in place: nothing yet, being put in place, or in place.
enum PublishState : int { kNotPublished = 0, kPublishing = 1, kPublished = 2 };
std::atomic<int> publishState{kNotPublished};

// The declared result. Only the threads that rename read it; the handler reads publishState alone.
std::mutex resultMutex;
std::string declaredResult;

bool isDeclaredResult(const std::string& path) {
  const std::lock_guard<std::mutex> lock(resultMutex);
  return !declaredResult.empty() && path == declaredResult;
}

// SIGINT, SIGTERM and SIGHUP.
sigset_t interruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signalNumber);
  return signals;
}

void writeText(const char* text) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Removes the entries of an open folder and, below a sane depth, of its subfolders, with system calls only (the
// directory stream functions may allocate, which a signal handler must not do).
void emptyFolder(int folderFd, int depth) {
  alignas(8) char buffer[4096];
  bool removedAny = false;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folderFd, buffer, sizeof buffer);
    if (got <= 0) {
      // Removing entries while reading may skip some: read again from the start until a pass removes nothing.
      if (!removedAny) return;
      removedAny = false;
      ::lseek(folderFd, 0, SEEK_SET);
      continue;
    }
    for (long offset = 0; offset < got;) {
      struct Entry {
        ino64_t inode;
        off64_t next;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(buffer + offset);
      offset += entry->length;
      const char* name = entry->name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (entry->type == DT_DIR && depth < 8) {
        const int child = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          emptyFolder(child, depth + 1);
          ::close(child);
        }
        if (::unlinkat(folderFd, name, AT_REMOVEDIR) == 0) removedAny = true;
      } else if (::unlinkat(folderFd, name, 0) == 0) {
        removedAny = true;
      }
    }
  }
}

void removeFolder(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    emptyFolder(fd, 0);
    ::close(fd);
  }
  ::rmdir(path);
}

void onInterrupt(int signalNumber) {
  // A rename under way in another thread ends first, so that the message is true and its work folder is not
  // emptied beneath it. (In the renaming thread itself the signals are held back until it is done.)
  while (publishState.load() == kPublishing) {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  const bool published = publishState.load() == kPublished;
  for (Slot& slot : slots) {
    if (slot.state.load() != kInUse) continue;
    if (slot.cutBackTo >= 0) {
      const int fd = ::open(slot.path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        const int ignored = ::ftruncate(fd, slot.cutBackTo);
        (void)ignored;
        ::close(fd);
      }
    } else if (slot.folder) {
      removeFolder(slot.path);
    } else {
      ::unlink(slot.path);
    }
  }
  writeText(programName);
  writeText(signalNumber == SIGINT    ? ": interrupted (SIGINT)"
            : signalNumber == SIGTERM ? ": terminated (SIGTERM)"
                                      : ": hung up (SIGHUP)");
  writeText(published ? "; the new file is complete, work files were removed\n"
                      : "; unfinished files were removed and older results left as they were\n");
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void removeRegisteredPathsOnInterrupt(const char* program) {
  if (installed.exchange(true)) return;
  programName = program;
  // A write past the file-size limit then fails (EFBIG) like one on a full disk, instead of ending the program
  // before it can remove what it began.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // While one signal's cleanup runs, the others wait, so no two handlers walk the slots at once.
  for (int blocked : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, blocked);
  for (int caught : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    // A signal the caller's parent set to be ignored (nohup) stays ignored.
    if (::sigaction(caught, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(caught, &action, nullptr);
  }
}

void declareResult(const std::string& path) {
  const std::lock_guard<std::mutex> lock(resultMutex);
  declaredResult = path;
}

ResultRename::ResultRename(const std::string& to) : isResult_(isDeclaredResult(to)) {
  if (!isResult_) return;
  const sigset_t held = interruptSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
  stateBefore_ = publishState.exchange(kPublishing);
}

void ResultRename::finished(bool renamed) {
  if (!isResult_) return;
  if (renamed) stateBefore_ = kPublished;
}

ResultRename::~ResultRename() {
  if (!isResult_) return;
  publishState.store(stateBefore_);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  errno = error;
}

void keepAppendedResult(InterruptCleanup& appended) {
  if (appended.slot_ < 0) return;
  const bool isResult = isDeclaredResult(slots[appended.slot_].path);
  const sigset_t held = interruptSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);
  appended.remove();
  if (isResult) publishState.store(kPublished);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

InterruptCleanup& InterruptCleanup::operator=(InterruptCleanup&& other) noexcept {
  if (this != &other) {
    remove();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void InterruptCleanup::add(const std::string& path, bool folder) { fill(path, folder, -1); }

void InterruptCleanup::addAppended(const std::string& path, int64_t size) { fill(path, false, size); }

void InterruptCleanup::fill(const std::string& path, bool folder, int64_t cutBackTo) {
  remove();
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].folder = folder;
    slots[i].cutBackTo = cutBackTo;
    slots[i].state.store(kInUse);
    slot_ = i;
    return;
  }
}

void InterruptCleanup::remove() {
  if (slot_ < 0) return;
  slots[slot_].state.store(kFree);
  slot_ = -1;
}

}  // namespace platform
