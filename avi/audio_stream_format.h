#pragma once
// The stream format ("strf", a wave format) of MPEG audio and AC-3 streams as our muxing library writes them, and
// the fields it brings up to date once every frame is known.

#include "avi/ac3.h"
#include "avi/mpeg_audio.h"

#include <cstdint>
#include <vector>

namespace avi {

inline constexpr uint16_t kWaveFormatMpeg = 0x50;
inline constexpr uint16_t kWaveFormatMpegLayer3 = 0x55;
inline constexpr uint16_t kWaveFormatAc3 = 0x2000;

// An AC-3 stream: 18 bytes, the block the largest AC-3 frame.
std::vector<uint8_t> ac3StreamFormat(const Ac3Header& header);
// An MPEG layer 3 stream: 30 bytes, a block of one frame's samples, padding following the headers.
std::vector<uint8_t> mpegLayer3StreamFormat(const MpegAudioHeader& header, uint32_t samplesPerFrame);
// An MPEG layer 1 or 2 stream: 40 bytes, the block the first frame's size until the largest is known.
std::vector<uint8_t> mpegStreamFormat(const MpegAudioHeader& header, uint32_t firstFrameBytes);

// The average bytes per second and the block size of a wave format of at least 14 bytes.
void setWaveAverageBytesPerSecond(std::vector<uint8_t>& format, uint32_t bytesPerSecond);
void setWaveBlockAlign(std::vector<uint8_t>& format, uint16_t blockAlign);

}  // namespace avi
