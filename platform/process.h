#pragma once
// Starting programs as separate processes. A program is named by its path (never looked up on a search path) and
// gets its arguments as a vector, so no text is ever reinterpreted by a shell. The child inherits only the
// standard streams, may be given its own working folder (ours is left alone) and may run at the lowest priority.
// Its standard output and error may be captured: both go into one pipe, so that what it printed is kept in the
// order it wrote it, as a console would show it.

#include "platform/file.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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
  std::string workingFolder;   // empty: the caller's working folder
  bool idlePriority = true;    // the lowest nice level, so long runs never slow the desktop down
  bool captureOutput = false;  // standard output and error into ChildProcess::output(); else ours are shared
};

// The end of a stream of bytes: the last kLimit bytes of all that was appended, so that a program that prints
// without end never holds more memory than that.
class OutputTail {
 public:
  static constexpr size_t kLimit = 64 * 1024;

  void append(std::string_view bytes);
  // The kept bytes, oldest first.
  const std::string& text() const { return kept_; }
  // How many bytes were appended in all, kept or not.
  uint64_t total() const { return total_; }
  // True when earlier bytes were dropped.
  bool cut() const { return total_ > kept_.size(); }
  // The bytes appended since the moment total() was `position`, as far as they are still kept.
  std::string_view since(uint64_t position) const;

 private:
  std::string kept_;
  uint64_t total_ = 0;
};

// A started child that has not been waited for yet.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(pid_t pid, UniqueFd output) : pid_(pid), output_(std::move(output)) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child never waited for is waited for here, so no zombie stays behind.
  ~ChildProcess();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Blocks until the child ends, reading its output meanwhile, so a child that prints much never waits on a full
  // pipe. Its exit code; 128 + the signal number when a signal ended it.
  int wait();
  // Reads what the child has printed so far, without waiting; then its exit code as wait() gives it once it has
  // ended (with all it printed read), or -1 while it still runs. A caller that captures output and does not use
  // wait() must call this now and then: a child whose pipe is full waits until it is read.
  int poll();
  // What the child printed (with captureOutput), as far as it has been read.
  const OutputTail& output() const { return printed_; }

 private:
  // Reads one buffer of what the pipe holds now; false when it held nothing. The end of the pipe closes it.
  bool readSome();
  void readAvailable();

  pid_t pid_ = -1;
  UniqueFd output_;
  OutputTail printed_;
};

// Starts `arguments[0]` (a path) with the whole vector as its argument vector. Throws ProcessStartError when the
// program cannot be started (a missing program gives code 2); its message names what stood in the way, the program
// or the working folder: "Create Process Error #2: No such file or directory (the program: /x/vorn)".
ChildProcess startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// Starts the program and waits for it; its exit code.
int runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// "Create Process Error #<code>: <system text for code>", and with a subject " (<subject>)" after it.
std::string processStartMessage(int code);
std::string processStartMessage(int code, const std::string& subject);

}  // namespace platform
