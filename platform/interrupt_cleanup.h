#pragma once
// Work files and folders that must not outlive a program ended by SIGINT, SIGTERM or SIGHUP. Paths are registered
// while they exist; a program that installs the handlers removes every registered path when such a signal comes,
// says so on standard error and then ends by that same signal. Libraries register paths but never install the
// handlers: that is the program's choice.
//
// The message tells the user what the signal left: before the program's result was put in place (publishResult),
// that unfinished files were removed and older results left as they were; after it, that the new file is
// complete.

#include <string>

namespace platform {

// Installs the handlers (once per process; later calls change nothing). `program` opens the message line. Also
// ignores SIGXFSZ, so that a write past the file-size limit fails as on a full disk and the run cleans up itself.
void removeRegisteredPathsOnInterrupt(const char* program);

// Renames the finished result `from` over `to` (as renameFile: 0, or -1 with errno set) with SIGINT, SIGTERM and
// SIGHUP held back in the calling thread; a handler running meanwhile in another thread waits for the rename. From
// a successful rename on, a signal's message says that the new file is complete.
int publishResult(const std::string& from, const std::string& to);

// A registration that lasts as long as the object. A folder is removed with everything in it. When every slot is
// taken the path is not registered (the run itself still removes it as usual).
class InterruptCleanup {
 public:
  InterruptCleanup() = default;
  InterruptCleanup(const std::string& path, bool folder) { add(path, folder); }
  ~InterruptCleanup() { remove(); }
  InterruptCleanup(InterruptCleanup&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  InterruptCleanup& operator=(InterruptCleanup&& other) noexcept;
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // Registers `path` in place of what this object held before.
  void add(const std::string& path, bool folder);
  // The path is no longer removed by a signal (it was renamed into place, or the run removed it).
  void remove();

 private:
  int slot_ = -1;
};

}  // namespace platform
