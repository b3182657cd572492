// A program for the process runner's tests: prints PROCESS_PROBE_PRINT lines on each of its standard streams in
// turn ("out 0" on standard output, "err 0" on standard error, "out 1" ...), writes what it was started with into
// the file named by PROCESS_PROBE_OUT (its working folder, nice level, descriptors above the standard streams,
// and its argument vector, each argument ended by a NUL byte), then ends with the exit code PROCESS_PROBE_EXIT
// (default 0).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count <= 0) std::exit(102);
    done += static_cast<size_t>(count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* lines = std::getenv("PROCESS_PROBE_PRINT")) {
    for (int i = 0; i < std::atoi(lines); ++i) {
      writeAll(STDOUT_FILENO, "out " + std::to_string(i) + "\n");
      writeAll(STDERR_FILENO, "err " + std::to_string(i) + "\n");
    }
  }
  const char* out = std::getenv("PROCESS_PROBE_OUT");
  if (!out) return 100;
  std::string record;
  char cwd[4096];
  record += "cwd=" + std::string(::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  record += "nice=" + std::to_string(::getpriority(PRIO_PROCESS, 0)) + "\n";
  std::string fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] == '.' || fd <= 2 || fd == own) continue;
      fds += std::to_string(fd) + " ";
    }
    ::closedir(dir);
  }
  record += "fds=" + fds + "\n";
  for (int i = 0; i < argc; ++i) record += std::string(argv[i]) + '\0';
  FILE* file = std::fopen(out, "wb");
  if (!file) return 101;
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  const char* code = std::getenv("PROCESS_PROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
