#include "muxer/job/subtitle_track.h"

#include "muxer/cli/file_extensions.h"
#include "muxer/job/text_subtitle_conversion.h"
#include "support/file_routines.h"

CSubtitleTrack::~CSubtitleTrack() { deleteTemporaryFile(); }

bool CSubtitleTrack::prepareSource(const std::u16string& folder, int width, int height) {
  deleteTemporaryFile();
  source_.clear();
  for (const char16_t* ending : {u".quib", u".psub", u".msub", u".pemu", u".avi"}) {
    if (endsWithIgnoringCase(file_, ending)) {
      source_ = file_;
      return true;
    }
  }
  if (auto converted = convertTextSubtitle(file_, folder, width, height)) {
    source_ = std::move(*converted);
    return true;
  }
  return false;
}

void CSubtitleTrack::deleteTemporaryFile() {
  if (source_.empty() || source_ == file_) return;
  fileDelete(source_);
}
