/*
 * Runs programs as child processes for tests, either to their end or in the background. runProgram
 * builds the argument and environment arrays before the fork, lets execInChild set up the child,
 * and captures the output in temporary files, so the child cannot stall on a full pipe while the
 * parent waits. startProgramInBackground returns at once, and its child should be handed to
 * waitForProgram, which reaps it.
 */
#include "tests/common/program_run.h"

#include "platform/file.h"
#include "platform/sanitizers.h"
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// A file that cannot be opened reads as empty text.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// In the child between fork and exec, where only async-signal-safe calls may be made.
bool redirect(int target, const char* path, int flags) {
  const int fd = ::open(path, flags, 0600);
  if (fd < 0) return false;
  // The target becomes a second descriptor for the same open file, so the first one can be closed.
  const bool done = ::dup2(fd, target) == target;
  ::close(fd);
  return done;
}

#if defined(PEMU_ADDRESS_SANITIZER)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The streams are redirected before the chdir, so their paths still resolve against the parent's
// folder, while a relative program path resolves against workFolder. Failures leave through _exit,
// which neither flushes the stdio buffers copied from the parent nor runs its exit handlers.
[[noreturn]] void execInChild(const std::string& program, char* const* argv, char* const* envp,
                              const std::string& workFolder, const std::string& outPath, const std::string& errPath,
                              uint64_t fileSizeLimit, uint64_t memoryLimit) {
  if (!redirect(STDIN_FILENO, "/dev/null", O_RDONLY) ||
      !redirect(STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC) ||
      !redirect(STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC) || ::chdir(workFolder.c_str()) != 0) {
    ::_exit(126);
  }
  if (fileSizeLimit > 0) {
    // Without this the program would be killed by the signal instead of seeing its write fail.
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are set alike, so an unprivileged program cannot raise its own cap. The
    // ignored signal stays ignored across the exec.
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (memoryLimit > 0 && !kAddressSanitizer) {
    const rlimit limit{static_cast<rlim_t>(memoryLimit), static_cast<rlim_t>(memoryLimit)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  ::execve(program.c_str(), argv, envp);
  ::_exit(127);
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workFolder, const std::vector<std::string>& environment,
                      uint64_t fileSizeLimit, uint64_t memoryLimit) {
  ProgramRun run;
  const std::string streams = platform::createTempDirectory("pemu-run-");
  // The run goes back with exit code -1 and no output when there is no folder to capture into.
  if (streams.empty()) return run;
  const std::string outPath = streams + "/out";
  const std::string errPath = streams + "/err";

  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of words, which must therefore stay unchanged until the
  // exec.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables = environment;
  if (memoryLimit > 0 && kAddressSanitizer) {
    // Entries given first win over this process's own, so the program's options keep what the run was given.
    const char* options = std::getenv("ASAN_OPTIONS");
    // The limit is turned from bytes into whole MiB: 268435456 gives 256, and anything below 1 MiB
    // gives 1 instead of 0.
    variables.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") +
                        ":max_allocation_size_mb=" + std::to_string(std::max<uint64_t>(memoryLimit >> 20, 1)));
  }
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    execInChild(program, argv.data(), envp.data(), workFolder, outPath, errPath, fileSizeLimit, memoryLimit);
  }
  // A failed fork gives -1 and skips both branches, leaving the exit code at -1.
  if (pid > 0) {
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A program ended by a signal keeps exit code -1, but what it wrote until then is still
    // collected.
    if (waited == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
  }
  platform::removeTree(streams);
  return run;
}

std::string findProgramOnPath(const std::string& name) {
  const char* searchPath = std::getenv("PATH");
  if (!searchPath || name.empty() || name.find('/') != std::string::npos) return {};
  std::istringstream folders(searchPath);
  for (std::string folder; std::getline(folders, folder, ':');) {
    // Shells take an empty entry in PATH as the current folder; here it is passed over.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    // Folders can pass the X_OK test too, so they are ruled out separately.
    if (::access(candidate.c_str(), X_OK) == 0 && !platform::isDirectory(candidate)) return candidate;
  }
  return {};
}

pid_t startProgramInBackground(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder, const std::vector<std::string>& environment) {
  // putenv stores the pointer it is given and wants writable text, so the child works on this
  // copy, which lives until the exec.
  std::vector<std::string> entries = environment;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Comes first so that run.out, run.err and a relative program path are all taken from the
  // folder.
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  for (std::string& entry : entries) ::putenv(entry.data());
  // A test run started in the background may inherit ignored signals; the program must see them.
  for (int caught : {SIGINT, SIGTERM, SIGHUP}) std::signal(caught, SIG_DFL);
  const int out = ::open("run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open("run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Checks ten times a second: 3 seconds mean 30 checks, and 0 seconds kill the child without one.
// The child must be a real id above 0, since kill takes -1 as every process it may signal. The
// second waitpid reaps the killed child.
std::optional<int> waitForProgram(pid_t child, int seconds) {
  int status = 0;
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    ::usleep(100000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return std::nullopt;
}
