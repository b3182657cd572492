#include "muxer/staged_output.h"

#include "muxer/source_location.h"
#include "platform/file.h"
#include "platform/replacement_file.h"
#include "platform/temp_file.h"
#include "support/exceptions.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace {

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

StagedOutput::StagedOutput(const std::u16string& outputPath) : outputPath_(outputPath) {
  const std::string output = locationToSystem(outputPath);
  const std::string name = locationForMessage(outputPath);
  // A rename would take the name from a device or FIFO, and cannot replace a folder: refuse them before any work.
  struct stat existing;
  if (output.empty() || output.back() == '/' ||
      (::lstat(output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))) {
    throw PemuException("The output is not a plain file : " + name);
  }
  std::string base = baseNameOf(output);
  // Kept short enough that the folder's name stays within a file system's name limit.
  if (base.size() > 200) base.resize(200);
  const bool bareName = output.find('/') == std::string::npos;
  folder_ = platform::createTempDirectory("." + base + ".vorn-", platform::folderOfPath(output));
  // A bare output name keeps its work beside it under a bare name too.
  if (bareName && folder_.rfind("./", 0) == 0) folder_.erase(0, 2);
  if (folder_.empty()) {
    throw PemuException("Unable to create file : " + name + " (" + std::strerror(errno) + ")");
  }
  cleanup_.add(folder_, true);
  stagedPath_ = locationFromSystem(folder_ + "/" + baseNameOf(output));
}

StagedOutput::~StagedOutput() {
  platform::removeTree(folder_);
  cleanup_.remove();
}

void StagedOutput::commit() {
  // From here on a signal says that the new file is complete (the program declares the output as its result): it
  // is in place whatever the rest of the run does.
  if (platform::renameFile(locationToSystem(stagedPath_), locationToSystem(outputPath_)) != 0) {
    throw PemuException("Unable to create file : " + locationForMessage(outputPath_) + " (" + std::strerror(errno) +
                        ")");
  }
}
