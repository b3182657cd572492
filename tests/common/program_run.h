#pragma once
// Runs a program in a folder of the test's choosing and collects its exit code and both output streams.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProgramRun {
  // -1 when the program did not exit normally; 126 when its streams or folder could not be set up, 127 when it
  // could not be started (as a shell reports these).
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `environment` entries ("NAME=value") are added to this process's environment for the run. A `fileSizeLimit`
// above 0 caps every file the program writes, its captured output streams included: a write beyond it fails as on
// a full disk instead of ending the program. A `memoryLimit` above 0 caps the program's address space, so that
// no allocation can pass it; under AddressSanitizer, which needs a vast address space of its own, it caps every
// single allocation instead (an allocation past it ends the program).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workFolder, const std::vector<std::string>& environment = {},
                      uint64_t fileSizeLimit = 0, uint64_t memoryLimit = 0);

// Starts the program in `folder` without waiting for it, its output streams going to "run.out" and "run.err" there
// and the signals it may be sent set to their default actions; `program` may be relative to `folder`. The child's
// id, or -1.
pid_t startProgramInBackground(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder, const std::vector<std::string>& environment = {});

// The wait status of a child started so; nothing when it still ran after `seconds` (it is killed then).
std::optional<int> waitForProgram(pid_t child, int seconds);

// The full path of `name` in the first folder of $PATH that holds it as an executable file, for the outside
// checkers (xmllint, rapper) that some suites call; the empty text when none does.
std::string findProgramOnPath(const std::string& name);
