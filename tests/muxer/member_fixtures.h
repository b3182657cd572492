#pragma once
// Files and project trees for the tests of the media generator's members: AVI clips made with the test-only
// RIFF builder, and small trees hung together by hand (treetest::hang).

#include "project/menu_nodes.h"
#include "tests/common/avi_records_builder.h"
#include "tests/common/menu_tree.h"
#include "tests/platform/test_folder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace membertest {

// A clip: one video stream of `frames` chunks (key frames where listed), then the audio streams, then
// `subtitles` bitmap-subtitle streams, each with one chunk.
struct Clip {
  uint32_t frames = 250;
  uint32_t microSecondsPerFrame = 40000;
  std::vector<uint32_t> keyFrames = {0};
  uint32_t width = 176;
  uint32_t height = 144;
  std::vector<avitest::WaveFormatFields> audio;
  std::vector<uint32_t> subtitleWidths;
  bool withIdx1 = true;
};
avitest::AviLayout clipLayout(const Clip& clip);

// The clip as a file written with OpenDML indexes only, as a long recording is: no idx1, the video stream's
// super index names one standard index per RIFF part, and the chunks after the first `framesInFirstPart` lie in
// a RIFF "AVIX" part.
avitest::Bytes openDmlOnlyClip(const Clip& clip, uint32_t framesInFirstPart);

// A clip written into the scratch folder; the result is its path.
std::string writeClip(const ScratchFolder& scratch, const std::string& name, const Clip& clip);

MediaSource* addSource(MenuNode& parent, const std::string& location, std::u16string_view mediaType);
MediaTrack* addTrack(MenuNode& parent, const MediaSource& source, std::u16string_view type,
                     std::u16string_view sourceTrackId = u"none");

std::u16string wide(const std::string& text);

// For a child process of a death test: writes past `bytes` in any file fail (with EFBIG, not a signal), so a
// write can be made to come out short.
void limitFileSize(uint64_t bytes);

}  // namespace membertest
