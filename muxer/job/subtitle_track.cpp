/*
 * Settles a subtitle input's source file, recognising a converted one, which the track must
 * delete, by its name alone.
 */
#include "muxer/job/subtitle_track.h"

#include "muxer/job/text_subtitle_conversion.h"
#include "muxer/source_format.h"
#include "support/file_routines.h"

CSubtitleTrack::~CSubtitleTrack() { deleteTemporaryFile(); }

bool CSubtitleTrack::prepareSource(const std::u16string& folder, int width, int height) {
  deleteTemporaryFile();
  source_.clear();
  const std::u16string file = getFile();
  if (isSupportedSourceFile(file)) {
    source_ = file;
    return true;
  }
  if (auto converted = convertTextSubtitle(file, folder, width, height)) {
    source_ = std::move(*converted);
    return true;
  }
  return false;
}

void CSubtitleTrack::deleteTemporaryFile() {
  // Calling setFile after prepareSource would make the earlier input differ from getFile() and be
  // deleted here as a converted file.
  if (source_.empty() || source_ == getFile()) return;
  fileDelete(source_);
}
