#pragma once
// Runs a program in a folder of the test's choosing and collects what it prints on standard output.

#include <string>
#include <vector>

namespace subtooltest {

struct ProgramRun {
  int exitCode = -1;  // -1 when the program did not end normally
  std::string output;
};

// fileSizeLimit > 0 caps the size of every file the program writes (a write beyond it fails as on a full disk).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, long fileSizeLimit = 0);

}  // namespace subtooltest
