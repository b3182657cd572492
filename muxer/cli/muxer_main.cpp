#include "muxer/cli/muxer_main.h"

#include "muxer/cli/file_extensions.h"
#include "muxer/cli/muxer_options.h"
#include "muxer/job/mux_project.h"
#include "muxer/source_location.h"
#include "platform/file.h"
#include "platform/interrupt_cleanup.h"
#include "support/file_routines.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int muxProgressCallback(void* /*context*/, int /*current*/, int /*total*/, const char* /*message*/) { return 1; }

namespace {

constexpr int kMaximumTracksPerKind = 8;

// Input messages go to standard error, one line each: the text, then the name as the command line gave it.
void reportInput(const char* message, const char* name) { std::fprintf(stderr, "%s%s\n", message, name); }

int abortRun() {
  std::fprintf(stderr, "aborting\n");
  return 1;
}

// Checks one input named on the command line: it must exist as a plain file, and while the extension test is on its
// name must have an accepted ending. Gives its wide name when it exists, whatever its ending; sets `failed` on either
// fault.
std::optional<std::u16string> checkInput(const char* name, bool (*hasAcceptedExtension)(std::u16string_view),
                                         const char* extensionMessage, bool& failed) {
  // A folder exists, but is no file; a FIFO, device or socket is never read: opening one could wait for ever.
  const bool exists = fileExists(std::string_view(name)) || platform::isDirectory(name);
  if (!exists || !platform::isRegularFile(name)) {
    reportInput(exists ? "Input file is not a plain file : " : "Input file does not exist : ", name);
    failed = true;
    return std::nullopt;
  }
  std::u16string wideName = locationFromSystem(name);
  if (muxerOptions.filetype != 0 && !hasAcceptedExtension(wideName)) {
    reportInput(extensionMessage, name);
    failed = true;
  }
  return wideName;
}

// Checks the audio or subtitle inputs of one kind, in slot order up to the first empty slot, and gives the names of
// those that exist. More than eight inputs of a kind are refused; the message comes once, at the ninth.
std::vector<std::u16string> checkTrackInputs(const char (&slots)[kOptionSlotCount][kMuxerTextWidth],
                                             bool (*hasAcceptedExtension)(std::u16string_view),
                                             const char* extensionMessage, const char* maximumMessage, bool& failed) {
  std::vector<std::u16string> accepted;
  for (int index = 0; index < kOptionSlotCount && slots[index][0] != '\0'; ++index) {
    std::optional<std::u16string> name = checkInput(slots[index], hasAcceptedExtension, extensionMessage, failed);
    if (!name) continue;
    if (index >= kMaximumTracksPerKind) {
      if (index == kMaximumTracksPerKind) std::fprintf(stderr, "%s\n", maximumMessage);
      failed = true;
    }
    accepted.push_back(std::move(*name));
  }
  return accepted;
}

}  // namespace

int runMuxer(int argc, const char* const* argv) {
  // The job lives for the whole run; when it goes, so do the subtitle files it converted.
  auto job = std::make_unique<CMuxProject>();
  if (parseMuxerOptions(argc, argv) != 0) return abortRun();

  bool failed = false;
  // Only the first video counts.
  if (muxerOptions.vidfile[0][0] != '\0') {
    if (auto video = checkInput(muxerOptions.vidfile[0], isVideoFileExtension,
                                "Video file has invalid file extension : ", failed)) {
      // A missing checker library shows only as the run's "aborting".
      if (!job->probeVideoFile(*video, nullptr, nullptr)) failed = true;
    }
  }

  for (std::u16string& name :
       checkTrackInputs(muxerOptions.audfile, isAudioFileExtension,
                        "Audio file has invalid file extension : ", "Maximum of 8 audio inputs allowed.", failed)) {
    job->addAudioTrack(std::make_unique<CAudioTrack>(u"Normal", u"English", std::move(name), 0));
  }
  for (std::u16string& name : checkTrackInputs(
           muxerOptions.subfile, isSubtitleFileExtension,
           "Subtitle file has invalid file extension : ", "Maximum of 8 subtitle inputs allowed.", failed)) {
    job->addSubtitleTrack(std::make_unique<CSubtitleTrack>(u"Normal", u"English", std::move(name), 0));
  }

  if (muxerOptions.xmlfile[0] != '\0') {
    if (auto project = checkInput(muxerOptions.xmlfile, isProjectFileExtension,
                                  "Configuration file has invalid file extension : ", failed)) {
      job->setXmlFile(*project);
    }
  }

  if (muxerOptions.outfile[0] != '\0') {
    job->setOutputFile(locationFromSystem(muxerOptions.outfile));
    // A signal after the finished film took this name says so.
    platform::declareResult(locationToSystem(job->getOutputFile()));
  }

  if (failed) return abortRun();
  try {
    return job->createPemuMediaFile(muxProgressCallback, nullptr) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
