#include "avi/mpeg_audio_vbr.h"

#include "avi/mpeg_audio.h"

#include <cstring>

namespace avi {

namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kCrcBytes = 2;
constexpr size_t kVbriOffset = kHeaderBytes + 32;

// Bytes of layer III side information: MPEG-1 17 (single channel) or 32, MPEG-2 and 2.5 9 or 17.
size_t sideInformationBytes(const MpegAudioHeader& header) {
  const bool single = mpegAudioChannels(header) == 1;
  if (header.versionId == kMpegVersion1) return single ? 17 : 32;
  return single ? 9 : 17;
}

bool tagAt(const uint8_t* frame, size_t size, size_t offset, const char* tag) {
  return offset + 4 <= size && std::memcmp(frame + offset, tag, 4) == 0;
}

}  // namespace

bool isVbrHeaderFrame(const uint8_t* frame, size_t size) {
  MpegAudioHeader header;
  if (size < kHeaderBytes || parseMpegAudioHeader(frame, header) != kMpegAudioHeaderValid || header.layer != 3) {
    return false;
  }
  // The protection bit is 0 when a CRC follows the header.
  const size_t tagOffset = kHeaderBytes + (header.protectionBit == 0 ? kCrcBytes : 0) + sideInformationBytes(header);
  return tagAt(frame, size, tagOffset, "Xing") || tagAt(frame, size, tagOffset, "Info") ||
         tagAt(frame, size, kVbriOffset, "VBRI");
}

}  // namespace avi
