// The header menu's own run of the muxing library, its progress, and the search for the menu in a muxed file.

#include "muxer/header_menu.h"

#include "avi/riff.h"
#include "muxer/muxing_library.h"
#include "muxer/source_location.h"
#include "platform/file.h"
#include "support/exceptions.h"

#include <atomic>
#include <cstdio>

namespace {

// Set when the menu mux reaches its last step or fails. The library runs on the caller's thread and returns only
// when the file is complete, so nothing waits on it; it stays for callers that ask whether the mux ended.
std::atomic<bool> muxDone{false};

}  // namespace

bool headerMuxDone() { return muxDone.load(); }

int headerMuxProgress(void* /*context*/, int current, int total, const char* message) {
  if (current >= total) muxDone.store(true);
  if (current == 1) std::printf("total: %d\n", total);
  if (current % 100 == 0 || current == total) std::printf("\b\b\b\b\b\b\b\b\b\b\b\b\b\bdone : %d", current);
  if (message) {
    std::printf(" status: %s\n", message);
  } else if (current >= total) {
    std::printf("\n");  // the last report ends its line, so that what follows stands apart
  }
  std::fflush(stdout);
  return current;
}

void HeaderMenu::runHeaderMux(MediaSource& menuSource, const std::u16string& subtitleFile,
                              const std::u16string& outputFile, int32_t pictureCount) {
  if (pictureCount == 0) return;
  muxDone.store(false);
  muxInSubtitle(locationToSystem(outputFile), locationToSystem(menuSource.getLocation()),
                locationToSystem(subtitleFile));
  menuSource.setLocation(outputFile);
}

void HeaderMenu::muxInSubtitle(const std::string& output, const std::string& video, const std::string& subtitle) {
  try {
    const MuxingLibraryOutcome outcome = callMuxingLibrary(
        {"joindle.dll", "-o", output, "--remux", video, "-b", subtitle, "-m", "1", "-U", "1", "-W", "1"},
        headerMuxProgress, nullptr, muxingLibraryFolder_,
        "Could not locate function joindle in Joindle.dll must have a version problem?");
    if (outcome.result != 0) throw PemuException(muxingLibraryFailure(outcome, output));
  } catch (const PemuException& e) {
    muxDone.store(true);
    std::printf("HeaderMenu::muxInSubtitle failed: %s\n", e.getMessage().c_str());
    std::fflush(stdout);
    throw;
  } catch (...) {
    muxDone.store(true);
    std::printf("HeaderMenu::muxInSubtitle failed: Unknown exception\n");
    std::fflush(stdout);
    throw PemuException("Unknown exception occurred while calling Joindle");
  }
}

int64_t HeaderMenu::findMenuStart(const std::u16string& file, uint64_t start) {
  const std::string notFound =
      "HeaderMenu::findMenuStart( ..) Unable to find MENU node in : " + locationForMessage(file);
  const platform::UniqueFd in(platform::openFile(locationToSystem(file), platform::OpenMode::ReadOnly));
  if (!in.valid()) throw PemuException(notFound);
  const int64_t found = avi::findListData(in.get(), start, "PMNU");
  if (found < 0) throw PemuException(notFound);
  return found;
}
