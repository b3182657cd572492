// projxml: a development tool over project XML files.
//
//   projxml roundtrip FILE   reads the project and writes it back to standard output as UTF-8
//
// Exit code 0 on success; on failure the error message goes to standard error and the exit code is 1.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/projxml/project_file.h"

namespace {

int usage() {
  std::fputs("usage: projxml roundtrip FILE\n", stderr);
  return 1;
}

int roundtrip(const std::string& path) {
  const std::string text = projectXmlText(*loadProjectFile(path));
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("Cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  try {
    if (std::strcmp(argv[1], "roundtrip") == 0) return roundtrip(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return usage();
}
