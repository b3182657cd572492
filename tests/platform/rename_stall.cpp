// Loaded with LD_PRELOAD into a program under test: holds the program just after a rename, so that a test can send
// it a signal at that moment. A rename onto exactly $PEMU_RENAME_STALL renames as usual, creates the file
// $PEMU_RENAME_MARKER, and returns only once SIGINT, SIGTERM or SIGHUP is pending (a program that holds them back
// during the rename of its result) or has been handled (one that does not), or after 20 seconds.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool interruptPending() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const int result = realRename(from, to);
  const char* stall = std::getenv("PEMU_RENAME_STALL");
  const char* marker = std::getenv("PEMU_RENAME_MARKER");
  if (result != 0 || stall == nullptr || marker == nullptr || std::strcmp(stall, to) != 0) return result;
  const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (int waited = 0; waited < 20000 && !interruptPending(); ++waited) {
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
  }
  return result;
}
