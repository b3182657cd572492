#pragma once
// Stream header values that no player can use. A stream that has one is refused before it is copied into a
// media file, so that a film never carries it:
// - video: a rate or scale of 0, a frame duration (scale / rate seconds) below 1 ms or above 10 s, a picture
//   width or height of 0;
// - audio: a rate or scale of 0, a sample rate of 0 or above 768 kHz;
// - bitmap subtitles: a picture width or height of 0 (their packets are timed on the video they go with, so a
//   rate and scale of 0 are theirs by custom).
// Streams of other types, and formats too short to hold the values, are left to the checks that read them.

#include "avi/avi_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avi {

inline constexpr uint32_t kHighestAudioSampleRate = 768000;

// What makes the stream unplayable, in words that name the field and its value ("an audio sample rate of 0 Hz");
// nothing when the stream is usable. `format` is the stream's "strf" data.
std::optional<std::string> unplayableStreamValue(const AviStreamHeader& header, const std::vector<uint8_t>& format);

// "Unplayable stream header of stream <number> (<value>) in file : <path>".
std::string unplayableStreamMessage(int number, const std::string& value, const std::string& path);

}  // namespace avi
