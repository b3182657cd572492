/*
 * Settles the job's output name and private folder, and hands descriptive values straight to the
 * metadata handle. buildProjectTree later releases that metadata into the project tree, so the
 * values must be set before it runs.
 */
#include "muxer/job/mux_project.h"

#include "muxer/cli/file_extensions.h"
#include "muxer/source_location.h"
#include "platform/temp_file.h"
#include "project/metadata_handle.h"

CMuxProject::CMuxProject() : metadata_(std::make_unique<MetadataHandle>()) { metadata_->setCreatorTool(u"Vorn"); }

CMuxProject::~CMuxProject() {
  clearAudioTracks();
  clearSubtitleTracks();  // deletes the converted subtitle files
  // Comes after the tracks, whose converted files lie in this folder; the name is empty if no
  // subtitle was prepared.
  if (!conversionFolder_.empty()) platform::removeTree(locationToSystem(conversionFolder_));
}

const std::u16string& CMuxProject::conversionFolder() {
  if (conversionFolder_.empty()) {
    const std::string made = platform::createTempDirectory("vorn-");
    conversionFolder_ = locationFromSystem(made);
    conversionCleanup_.add(made, true);
  }
  return conversionFolder_;
}

void CMuxProject::setOutputFile(const std::u16string& name) {
  if (name.empty() || endsWithIgnoringCase(name, u".pemu")) {
    // The extension is added, not swapped: "film.avi" becomes "film.avi.pemu", while "film.PEMU"
    // stays.
    outputFile_ = name;
  } else {
    outputFile_ = name + u".pemu";
  }
}

void CMuxProject::setTitle(const std::u16string& title) { metadata_->setTitle(title, u"en"); }

std::u16string CMuxProject::getTitle() const { return metadata_->getTitle(u"en"); }

void CMuxProject::setRuntime(int32_t seconds, const std::u16string& trackID) {
  // Kept here too, as writeBatchProject explains a refused tree only when this is 0; an unset
  // value does not equal 0.
  runtimeSeconds_ = seconds;
  metadata_->setRuntime(seconds, trackID);
}

void CMuxProject::setCertificationLevel(const std::u16string& code) { metadata_->setCertLevel(code); }

void CMuxProject::setVideoResolution(int32_t width, int32_t height, const std::u16string& trackID) {
  metadata_->setVideoResolution(width, height, trackID);
}

void CMuxProject::setFrameRate(int32_t rate, int32_t scale, const std::u16string& trackID) {
  metadata_->setFrameRate(rate, scale, trackID);
}
