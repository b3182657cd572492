#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int kLowestNiceLevel = 19;
// How long wait() waits for output before it looks whether the child has ended: a process the child started may
// hold the pipe open after the child itself is gone.
constexpr int kOutputWaitMs = 100;
// Reads of output (of at most 16 KiB each) in one look at a child.
constexpr size_t kReadsPerLook = 64;

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The file actions and attributes are released whatever happens between their set-up and the spawn.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  int error = 0;
  bool actionsReady = false;
  bool attributesReady = false;

  // `outputPipe`: the write end that becomes the child's standard output and error, or -1.
  SpawnSetup(const ProcessOptions& options, int outputPipe) {
    error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return;
    actionsReady = true;
    error = posix_spawnattr_init(&attributes);
    if (error != 0) return;
    attributesReady = true;
    if (outputPipe >= 0) {
      error = posix_spawn_file_actions_adddup2(&actions, outputPipe, STDOUT_FILENO);
      if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, outputPipe, STDERR_FILENO);
      if (error != 0) return;
    }
    // Only the standard streams reach the child.
    error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0 && !options.workingFolder.empty())
      error = posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    // Signals the GUI ignores or blocks are not the child's business.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    if (attributesReady) posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// What a failed start is about: the folder to run in where that cannot be entered (the spawn reports its error
// like a missing program's), else the program.
std::string startFailureSubject(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  if (!options.workingFolder.empty()) {
    struct stat status;
    if (::stat(options.workingFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        ::access(options.workingFolder.c_str(), X_OK) != 0) {
      return "the folder to run it in: " + options.workingFolder;
    }
  }
  return "the program: " + arguments.front();
}

}  // namespace

std::string processStartMessage(int code) {
  return "Create Process Error #" + std::to_string(code) + ": " + std::strerror(code);
}

std::string processStartMessage(int code, const std::string& subject) {
  return processStartMessage(code) + " (" + subject + ")";
}

void OutputTail::append(std::string_view bytes) {
  total_ += bytes.size();
  if (bytes.size() >= kLimit) {
    kept_.assign(bytes.substr(bytes.size() - kLimit));
    return;
  }
  const size_t keep = std::min(kept_.size(), kLimit - bytes.size());
  kept_.erase(0, kept_.size() - keep);
  kept_.append(bytes);
}

std::string_view OutputTail::since(uint64_t position) const {
  const uint64_t fresh = position >= total_ ? 0 : total_ - position;
  const std::string_view kept = kept_;
  return fresh >= kept.size() ? kept : kept.substr(kept.size() - static_cast<size_t>(fresh));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), output_(std::move(other.output_)), printed_(std::move(other.printed_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) wait();
    pid_ = std::exchange(other.pid_, -1);
    output_ = std::move(other.output_);
    printed_ = std::move(other.printed_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) wait();
}

bool ChildProcess::readSome() {
  if (!output_.valid()) return false;
  char buffer[16 * 1024];
  ssize_t count;
  do {
    count = ::read(output_.get(), buffer, sizeof buffer);
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    printed_.append(std::string_view(buffer, static_cast<size_t>(count)));
    return true;
  }
  // The end of the pipe (every writer has closed it), or a failure that no later read would mend.
  if (count == 0 || errno != EAGAIN) output_.reset();
  return false;
}

void ChildProcess::readAvailable() {
  // A bound, so that a look at a child that prints without pause still comes back.
  for (size_t reads = 0; reads < kReadsPerLook && readSome(); ++reads) {
  }
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  while (output_.valid()) {
    pollfd ready{output_.get(), POLLIN, 0};
    if (::poll(&ready, 1, kOutputWaitMs) < 0 && errno != EINTR) break;
    const int code = poll();
    if (pid_ <= 0) return code;
  }
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  pid_ = -1;
  // Whatever the child printed last is in the pipe now; a process it started may still hold it open.
  readAvailable();
  output_.reset();
  return result < 0 ? -1 : exitCodeOf(status);
}

int ChildProcess::poll() {
  if (pid_ <= 0) return -1;
  readAvailable();
  int status = 0;
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == 0) return -1;
  pid_ = -1;
  readAvailable();
  output_.reset();
  return result < 0 ? -1 : exitCodeOf(status);
}

ChildProcess startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  if (arguments.empty() || arguments.front().empty()) throw ProcessStartError(ENOENT, processStartMessage(ENOENT));

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The pipe's ends are closed on exec; the child gets the write end as its standard output and error. Only our
  // end reads without waiting: the child's writes wait while the pipe is full.
  UniqueFd readEnd;
  UniqueFd writeEnd;
  if (options.captureOutput) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw ProcessStartError(errno, processStartMessage(errno));
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    if (::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK) != 0) throw ProcessStartError(errno, processStartMessage(errno));
  }

  SpawnSetup setup(options, writeEnd.get());
  if (setup.error != 0) throw ProcessStartError(setup.error, processStartMessage(setup.error));

  // Linux keeps the nice level per thread and a child inherits the level of the thread that starts it. Starting
  // from a short-lived thread that lowered only its own level makes the child run at that level from its first
  // instruction, while the GUI's threads keep theirs.
  pid_t pid = -1;
  int error = 0;
  auto spawn = [&] {
    if (options.idlePriority && ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLowestNiceLevel) != 0) {
      error = errno;
      return;
    }
    error = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
  };
  if (options.idlePriority) {
    std::thread starter(spawn);
    starter.join();
  } else {
    spawn();
  }
  if (error != 0) throw ProcessStartError(error, processStartMessage(error, startFailureSubject(arguments, options)));
  // The pipe ends when the child (and whatever it starts) has closed the write end; ours is closed here.
  writeEnd.reset();
  return ChildProcess(pid, std::move(readEnd));
}

int runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  return startProcess(arguments, options).wait();
}

}  // namespace platform
