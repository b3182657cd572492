#include "avi/mpeg_audio_silence.h"

#include "avi/mpeg_audio.h"

namespace avi {

std::vector<uint8_t> silentMpegAudioFrame(const uint8_t* header) {
  uint8_t bytes[4] = {header[0], header[1], header[2], header[3]};
  bytes[1] |= 0x01;                                   // protection bit set: no CRC follows the header
  bytes[2] = static_cast<uint8_t>(bytes[2] & ~0x02);  // no padding byte
  MpegAudioHeader parsed;
  if (parseMpegAudioHeader(bytes, parsed) != kMpegAudioHeaderValid || parsed.bitrate <= 0) return {};
  const uint32_t size = mpegAudioFrameBytes(parsed);
  if (size < 4) return {};
  std::vector<uint8_t> frame(size, 0);
  for (int i = 0; i < 4; ++i) frame[i] = bytes[i];
  return frame;
}

}  // namespace avi
