/*
 * Makes a run's work folder on first use and removes it again; an empty folder_ means that there
 * is none at the moment.
 */
#include "muxer/run_folder.h"

#include "muxer/source_location.h"
#include "platform/temp_file.h"
#include "support/exceptions.h"

std::u16string RunFolder::file(std::u16string_view name) {
  if (folder_.empty()) {
    const std::string made = platform::createTempDirectory("vorn-run-");
    if (made.empty()) throw PemuException("Unable to create a work folder in : " + platform::tempDirectory());
    folder_ = locationFromSystem(made);
    cleanup_.add(made, true);
  }
  return folder_ + u"/" + std::u16string(name);
}

void RunFolder::clear() {
  if (folder_.empty()) return;
  platform::removeTree(locationToSystem(folder_));
  // Comes after the removal, so that a signal arriving during it still finds the folder
  // registered.
  cleanup_.remove();
  folder_.clear();
}
