#pragma once
// One subtitle input of a mux job: a file named on the command line, or a bitmap subtitle stream found inside the
// video file. Before the project is generated the track settles its source, the file the generator takes: the
// input itself, or a Quib subtitle file converted from a text subtitle input, which the track then owns.

#include "muxer/job/mux_track.h"

#include <cstdint>
#include <string>

class CSubtitleTrack : public CMuxTrack {
 public:
  CSubtitleTrack() = default;
  CSubtitleTrack(std::u16string type, std::u16string language, std::u16string file, uint32_t flags)
      : CMuxTrack(std::move(type), std::move(language), std::move(file), flags) {}
  // Deletes a converted source file.
  ~CSubtitleTrack() override;
  CSubtitleTrack(const CSubtitleTrack&) = delete;
  CSubtitleTrack& operator=(const CSubtitleTrack&) = delete;

  std::u16string getSource() const { return source_; }

  // Bitmap subtitle files (".quib", ".psub", ".msub", ".pemu", ".avi", any case) are their own source; any other
  // file is a text subtitle and is converted for a width x height picture into a new file in `folder` (the
  // system's temporary folder when empty). False, with the converter's message printed and no source, when the
  // conversion failed.
  bool prepareSource(const std::u16string& folder, int width, int height);
  // Deletes the source file when it is a converted one (it differs from the input); failures are ignored.
  void deleteTemporaryFile();

 private:
  std::u16string source_;
};
