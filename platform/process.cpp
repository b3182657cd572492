#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int kLowestNiceLevel = 19;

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

  explicit SpawnSetup(const ProcessOptions& options) {
    error = posix_spawn_file_actions_init(&actions);
    if (error != 0) return;
    actionsReady = true;
    error = posix_spawnattr_init(&attributes);
    if (error != 0) return;
    attributesReady = true;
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

}  // namespace

std::string processStartMessage(int code) {
  return "Create Process Error #" + std::to_string(code) + ": " + std::strerror(code);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) wait();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) wait();
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  pid_ = -1;
  return result < 0 ? -1 : exitCodeOf(status);
}

int ChildProcess::poll() {
  if (pid_ <= 0) return -1;
  int status = 0;
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == 0) return -1;
  pid_ = -1;
  return result < 0 ? -1 : exitCodeOf(status);
}

ChildProcess startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  if (arguments.empty() || arguments.front().empty()) throw ProcessStartError(ENOENT, processStartMessage(ENOENT));

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup(options);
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
  if (error != 0) throw ProcessStartError(error, processStartMessage(error));
  return ChildProcess(pid);
}

int runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  return startProcess(arguments, options).wait();
}

}  // namespace platform
