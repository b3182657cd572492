#pragma once
// Runs a program in a folder of the test's choosing and collects its exit code and both output streams.

#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // -1 when the program could not be started or did not exit normally
  std::string out;
  std::string err;
};

// `environment` entries ("NAME=value") are added to this process's environment for the run.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workFolder, const std::vector<std::string>& environment = {});

// The full path of `name` in the first folder of $PATH that holds it as an executable file, for the outside
// checkers (xmllint, rapper) that some suites call; the empty text when none does.
std::string findProgramOnPath(const std::string& name);
