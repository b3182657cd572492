/*
 * Lays out the wave format blocks of AC-3 and MPEG audio by appending fields one after another, so
 * the order of the calls is the byte layout. The three builders share the same first 18 bytes, the
 * last field of which counts the extra bytes that follow. The two setters later overwrite single
 * fields at fixed offsets in a finished block.
 */
#include "avi/audio_stream_format.h"

#include "avi/chunk_builder.h"
#include "platform/byte_order.h"

namespace avi {

namespace {

uint16_t mpegHeadMode(int mode) {
  static constexpr uint16_t kModes[4] = {1, 2, 4, 8};  // stereo, joint stereo, dual channel, single channel
  return kModes[mode & 3];
}

}  // namespace

std::vector<uint8_t> ac3StreamFormat(const Ac3Header& h) {
  ChunkBuilder f;
  f.u16(kWaveFormatAc3);
  f.u16(static_cast<uint16_t>(h.channels + h.lfeOn));
  f.u32(static_cast<uint32_t>(h.sampleRate));
  // One kbit/s is 1000 / 8 = 125 bytes per second, so 448 becomes 56000.
  f.u32(static_cast<uint32_t>(h.bitrate) * 125);
  f.u16(3840);  // the largest AC-3 frame
  f.u16(16);
  f.u16(0);
  return std::move(f.bytes());
}

std::vector<uint8_t> mpegLayer3StreamFormat(const MpegAudioHeader& h, uint32_t samplesPerFrame) {
  ChunkBuilder f;
  f.u16(kWaveFormatMpegLayer3);
  f.u16(static_cast<uint16_t>(mpegAudioChannels(h)));
  f.u32(static_cast<uint32_t>(h.sampleRate));
  f.u32(static_cast<uint32_t>(h.bitrate) * 125);
  f.u16(static_cast<uint16_t>(samplesPerFrame));  // block: one frame's samples
  f.u16(0);
  // Counts the extra bytes below: 2 + 4 + 2 + 2 + 2. It must change with them.
  f.u16(12);
  f.u16(1);  // MPEG layer 3 id
  f.u32(2);  // padding is not fixed: it follows the headers
  f.u16(static_cast<uint16_t>(samplesPerFrame));
  f.u16(1);  // frames per block
  f.u16(0);  // codec delay
  return std::move(f.bytes());
}

std::vector<uint8_t> mpegStreamFormat(const MpegAudioHeader& h, uint32_t firstFrameBytes) {
  ChunkBuilder f;
  f.u16(kWaveFormatMpeg);
  f.u16(static_cast<uint16_t>(mpegAudioChannels(h)));
  f.u32(static_cast<uint32_t>(h.sampleRate));
  f.u32(static_cast<uint32_t>(h.bitrate) * 125);
  f.u16(static_cast<uint16_t>(firstFrameBytes));
  f.u16(0);
  // Again the extra bytes: 2 + 4 + 2 + 2 + 2 + 2 + 4 + 4 = 22.
  f.u16(22);
  f.u16(h.layer == 1 ? 1 : 2);
  f.u32(static_cast<uint32_t>(h.bitrate) * 1000);
  f.u16(mpegHeadMode(h.mode));
  // The extension is written only for joint stereo, as a single bit: 2 becomes 4.
  f.u16(h.mode == 1 ? static_cast<uint16_t>(1 << h.modeExtension) : 0);
  f.u16(static_cast<uint16_t>(h.emphasis + 1));
  // A protection bit of 0 means a checksum is present, hence the inverted test for flag 8.
  f.u16(static_cast<uint16_t>((h.privateBit ? 1 : 0) | (h.copyright ? 2 : 0) | (h.original ? 4 : 0) |
                              (h.protectionBit == 0 ? 8 : 0) | (h.versionId == kMpegVersion1 ? 0x10 : 0)));
  f.u32(0);
  f.u32(0);
  return std::move(f.bytes());
}

void setWaveAverageBytesPerSecond(std::vector<uint8_t>& format, uint32_t bytesPerSecond) {
  // Offset 8 follows the tag (2), channels (2) and sample rate (4); a block too short for the
  // field is left alone.
  if (format.size() >= 12) putLe32(format.data() + 8, bytesPerSecond);
}

void setWaveBlockAlign(std::vector<uint8_t>& format, uint16_t blockAlign) {
  if (format.size() >= 14) putLe16(format.data() + 12, blockAlign);
}

}  // namespace avi
