#pragma once
// Work files and folders that must not outlive a program ended by SIGINT, SIGTERM or SIGHUP. Paths are registered
// while they exist; a program that installs the handlers removes every registered path when such a signal comes,
// says so on standard error and then ends by that same signal. Libraries register paths but never install the
// handlers: that is the program's choice.
//
// The message tells the user what the signal left: before the program's result was put in place, that
// unfinished files were removed and older results left as they were; after it, that the new file is complete.
// Every program learns which it is the same way: it declares its result (declareResult), and the rename that puts
// a new file there (renameFile, through which every result file of the project passes) marks it in place. A
// result that grows in place (a title appended to a media file) is cut back to its old size by a signal instead,
// until the program keeps it (keepAppendedResult).

#include <csignal>
#include <cstdint>
#include <string>

namespace platform {

// Installs the handlers (once per process; later calls change nothing). `program` opens the message line. Also
// ignores SIGXFSZ, so that a write past the file-size limit fails as on a full disk and the run cleans up itself.
void removeRegisteredPathsOnInterrupt(const char* program);

// Names the file this program makes, as its renames will name it. A program that declares none always says that
// older results were left as they were.
void declareResult(const std::string& path);

// One rename as renameFile makes it: when its target is the declared result, SIGINT, SIGTERM and SIGHUP are held
// back in the calling thread while the object lives (a handler running meanwhile in another thread waits for the
// rename), and a rename that finished(true) marks the result as in place when the object goes.
class ResultRename {
 public:
  explicit ResultRename(const std::string& to);
  ~ResultRename();
  ResultRename(const ResultRename&) = delete;
  ResultRename& operator=(const ResultRename&) = delete;
  void finished(bool renamed);

 private:
  bool isResult_ = false;
  int stateBefore_ = 0;
  sigset_t previousMask_{};
};

// A registration that lasts as long as the object. A folder is removed with everything in it; a file being
// appended to is cut back to the size it had. When every slot is taken the path is not registered (the run
// itself still removes it as usual).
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
  // Registers a file that a run appends to: a signal cuts it back to `size` bytes.
  void addAppended(const std::string& path, int64_t size);
  // The path is no longer removed by a signal (it was renamed into place, or the run removed it).
  void remove();

 private:
  friend void keepAppendedResult(InterruptCleanup& appended);
  void fill(const std::string& path, bool folder, int64_t cutBackTo);
  int slot_ = -1;
};

// The declared result, appended to and registered with addAppended, is complete: it is no longer cut back, and
// from now on a signal's message says that the new file is complete. Both happen with the signals held back.
void keepAppendedResult(InterruptCleanup& appended);

}  // namespace platform
