#pragma once
// Starting programs as separate processes. A program is named by its path (never looked up on a search path) and
// gets its arguments as a vector, so no text is ever reinterpreted by a shell. The child inherits only the
// standard streams, may be given its own working folder (ours is left alone) and may run at the lowest priority.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {

// A program could not be started. The message reads "Create Process Error #<code>: <system text>".
class ProcessStartError : public std::runtime_error {
 public:
  ProcessStartError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct ProcessOptions {
  std::string workingFolder;  // empty: the caller's working folder
  bool idlePriority = true;   // the lowest nice level, so long runs never slow the desktop down
};

// A started child that has not been waited for yet.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child never waited for is waited for here, so no zombie stays behind.
  ~ChildProcess();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Blocks until the child ends. Its exit code; 128 + the signal number when a signal ended it.
  int wait();
  // The exit code as wait() gives it once the child has ended; -1 while it still runs.
  int poll();

 private:
  pid_t pid_ = -1;
};

// Starts `arguments[0]` (a path) with the whole vector as its argument vector. Throws ProcessStartError when the
// program cannot be started (a missing program gives code 2).
ChildProcess startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// Starts the program and waits for it; its exit code.
int runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// "Create Process Error #<code>: <system text for code>".
std::string processStartMessage(int code);

}  // namespace platform
