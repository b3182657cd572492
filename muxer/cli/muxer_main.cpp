#include "muxer/cli/muxer_main.h"

#include "muxer/cli/file_extensions.h"
#include "muxer/cli/muxer_options.h"
#include "muxer/job/mux_project.h"
#include "muxer/job/path_text.h"
#include "support/file_routines.h"

#include <cstdio>
#include <memory>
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

// Checks the audio or subtitle inputs of one kind, in slot order up to the first empty slot, and gives the names of
// those that exist, whatever else their checks found. Sets `failed` when any check failed.
std::vector<std::u16string> checkTrackInputs(const char (&slots)[kOptionSlotCount][kMuxerTextWidth],
                                             bool (*hasAcceptedExtension)(std::u16string_view),
                                             const char* extensionMessage, const char* maximumMessage, bool& failed) {
  std::vector<std::u16string> accepted;
  for (int index = 0; index < kOptionSlotCount && slots[index][0] != '\0'; ++index) {
    const char* name = slots[index];
    if (!fileExists(std::string_view(name))) {
      reportInput("Input file does not exist : ", name);
      failed = true;
      continue;
    }
    const std::u16string wideName = pathFromSystem(name);
    if (muxerOptions.filetype != 0 && !hasAcceptedExtension(wideName)) {
      reportInput(extensionMessage, name);
      failed = true;
    }
    if (index >= kMaximumTracksPerKind) {
      if (index == kMaximumTracksPerKind) std::fprintf(stderr, "%s\n", maximumMessage);  // said once
      failed = true;
    }
    accepted.push_back(wideName);
  }
  return accepted;
}

}  // namespace

int runMuxer(int argc, const char* const* argv) {
  // The job lives for the whole run; when it goes, so do the subtitle files it converted.
  auto job = std::make_unique<CMuxProject>();
  if (parseMuxerOptions(argc, argv) != 0) return abortRun();

  bool failed = false;
  const char* video = muxerOptions.vidfile[0];
  if (video[0] != '\0') {
    if (!fileExists(std::string_view(video))) {
      reportInput("Input file does not exist : ", video);
      failed = true;
    } else {
      const std::u16string wideVideo = pathFromSystem(video);
      if (muxerOptions.filetype != 0 && !isVideoFileExtension(wideVideo)) {
        reportInput("Video file has invalid file extension : ", video);
        failed = true;
      }
      // A missing checker library shows only as the run's "aborting".
      if (!job->probeVideoFile(wideVideo, nullptr, nullptr)) failed = true;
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

  const char* projectFile = muxerOptions.xmlfile;
  if (projectFile[0] != '\0') {
    if (!fileExists(std::string_view(projectFile))) {
      reportInput("Input file does not exist : ", projectFile);
      failed = true;
    } else {
      const std::u16string wideProject = pathFromSystem(projectFile);
      if (muxerOptions.filetype != 0 && !isProjectFileExtension(wideProject)) {
        reportInput("Configuration file has invalid file extension : ", projectFile);
        failed = true;
      }
      job->setXmlFile(wideProject);
    }
  }

  if (muxerOptions.outfile[0] != '\0') job->setOutputFile(pathFromSystem(muxerOptions.outfile));

  if (failed) return abortRun();
  try {
    return job->createPemuMediaFile(muxProgressCallback, nullptr) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}
