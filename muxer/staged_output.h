#pragma once
// The media file of a generation run, built where nobody mistakes it for a finished file: in a private folder
// beside the output ("." + the output's name + ".vorn-XXXXXX", in the output's own folder, so that the final
// rename is atomic). Every title, the menu chunk and the MENU patches go into the file there; only a complete file
// is renamed to the output's name. Until then an older file of that name stays as it was; a failed run, or one
// ended by SIGINT, SIGTERM or SIGHUP, removes the folder and leaves the older file (or none).
//
// A folder, not a file name: the muxing library writes its own temporary file beside the name it is given, and
// the folder takes that one along as well.

#include "platform/interrupt_cleanup.h"

#include <string>

class StagedOutput {
 public:
  // Makes the private folder. Throws PemuException when the output names something that must not be replaced (a
  // folder, a device, a FIFO) or the folder cannot be made.
  explicit StagedOutput(const std::u16string& outputPath);
  // Removes the folder with whatever is still in it.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Where the output is built meanwhile.
  const std::u16string& path() const { return stagedPath_; }
  // Gives the finished file the output's name (a signal after it says that the new file is complete, when the
  // program has declared the output its result: platform::declareResult). Throws PemuException when the rename
  // fails; the older file stays.
  void commit();

 private:
  std::u16string outputPath_;
  std::string folder_;
  std::u16string stagedPath_;
  platform::InterruptCleanup cleanup_;
};
