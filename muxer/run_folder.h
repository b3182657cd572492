#pragma once
// A private folder for the work files of one generation run, so that runs side by side never share a work file:
// made when a file is first put there, removed with everything in it when the run is over, or when the program
// is ended by a signal.

#include "platform/interrupt_cleanup.h"

#include <string>

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder() { clear(); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // The path of `name` inside the folder, making the folder first when needed. Throws PemuException when it
  // cannot be made.
  std::u16string file(std::u16string_view name);
  // Removes the folder and its files; the next file() makes a new one.
  void clear();

 private:
  std::u16string folder_;
  platform::InterruptCleanup cleanup_;
};
