#pragma once
// Track ids name one stream of a media file: two decimal digits and a two-letter stream kind, "00dc" for the
// video, "00wb" for the first audio track, "00sb" for the first bitmap subtitle track.

#include <string_view>

// Video and bitmap-subtitle tracks (third and fourth characters "dc" or "sb", compared exactly) are cut by frame
// numbers; every other track, a shorter id included, by times in seconds.
inline bool isFrameCountedTrack(std::u16string_view trackID) {
  if (trackID.size() < 4) return false;
  const std::u16string_view kind = trackID.substr(2, 2);
  return kind == u"dc" || kind == u"sb";
}
