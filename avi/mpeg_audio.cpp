/*
 * Decodes the 32-bit header of an MPEG audio frame and derives the frame's length, sample count
 * and channel count from it. parseMpegAudioHeader splits the word into fields, looks up bitrate
 * and sample rate by version and layer, and computes the length from both. The small functions at
 * the end only read a record that was filled this way, so they need a header that parsed as valid.
 */
#include "avi/mpeg_audio.h"

namespace {

// kbit/s by bitrate index; 0 is the free format, -1 the reserved index.
constexpr int kBitratesMpeg1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // layer III
};
// MPEG-2 and MPEG-2.5 (the low sampling frequency extension) share one table per layer group.
constexpr int kBitratesLowRateLayer1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1};
constexpr int kBitratesLowRateLayer23[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};

constexpr int kSampleRatesMpeg1[4] = {44100, 48000, 32000, -1};

// Needs a layer from 1 to 3 and an index from 0 to 15, because the layer picks the table row
// unchecked; the caller tests the layer first.
int tableBitrate(int versionId, int layer, int index) {
  if (versionId == kMpegVersion1) return kBitratesMpeg1[layer - 1][index];
  return layer == 1 ? kBitratesLowRateLayer1[index] : kBitratesLowRateLayer23[index];
}

// The lower versions use fractions of the MPEG-1 rates: index 0 gives 44100 for MPEG-1, 22050 for
// MPEG-2 and 11025 for MPEG-2.5.
int tableSampleRate(int versionId, int index) {
  const int rate = kSampleRatesMpeg1[index];
  if (rate < 0) return -1;
  if (versionId == kMpegVersion1) return rate;
  return versionId == kMpegVersion2 ? rate / 2 : rate / 4;
}

}  // namespace

int parseMpegAudioHeader(const uint8_t* bytes, MpegAudioHeader& header, bool keepStreamFields) {
  const uint32_t word = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  // This test comes before the first assignment, so a failed sync leaves the record untouched.
  if ((word >> 21) != 0x7FF) return kMpegAudioNoSync;

  if (!keepStreamFields) {
    header.versionId = static_cast<int>((word >> 19) & 3);
    const int layerCode = static_cast<int>((word >> 17) & 3);
    // The code counts down: 3 is layer I, 2 is layer II and 1 is layer III.
    header.layer = layerCode == 0 ? 0 : 4 - layerCode;
    header.samplingFrequencyIndex = static_cast<int>((word >> 10) & 3);
  }
  header.protectionBit = static_cast<int>((word >> 16) & 1);
  header.bitrateIndex = static_cast<int>((word >> 12) & 15);
  header.paddingBit = static_cast<int>((word >> 9) & 1);
  header.privateBit = static_cast<int>((word >> 8) & 1);
  header.mode = static_cast<int>((word >> 6) & 3);
  header.modeExtension = static_cast<int>((word >> 4) & 3);
  header.copyright = static_cast<int>((word >> 3) & 1);
  header.original = static_cast<int>((word >> 2) & 1);
  header.emphasis = static_cast<int>(word & 3);

  // With keepStreamFields these three values come from the caller's record, not from masked bits,
  // so their ranges are checked before they index the tables.
  const bool knownStream = header.versionId != kMpegVersionReserved && header.layer >= 1 && header.layer <= 3 &&
                           header.samplingFrequencyIndex >= 0 && header.samplingFrequencyIndex <= 3;
  if (knownStream) {
    header.bitrate = tableBitrate(header.versionId, header.layer, header.bitrateIndex);
    header.sampleRate = tableSampleRate(header.versionId, header.samplingFrequencyIndex);
  }
  // A free-format bitrate of 0 is refused along with the reserved -1, since no length can be
  // computed from it.
  if (!knownStream || header.bitrate <= 0 || header.sampleRate <= 0) {
    header.frameLength = 1.0;
    return kMpegAudioHeaderInvalid;
  }

  const double bitsPerSecond = header.bitrate * 1000.0;
  if (header.layer == 1) {
    // Layer I counts in four-byte slots: the slot count is whole before the padding slot is added.
    const auto slots = static_cast<uint32_t>(bitsPerSecond * 12 / header.sampleRate);
    // For 128 kbit/s at 44100 Hz, 34.83 is cut to 34 slots, which makes 136 bytes, or 140 with
    // padding.
    header.frameLength = (slots + header.paddingBit) * 4.0;
  } else {
    // A layer II frame holds 1152 samples in every version; only layer III halves its frame below MPEG-1.
    const double bytesPerBitrate = (header.layer == 3 && header.versionId != kMpegVersion1) ? 72 : 144;
    // The factors are samples per frame divided by 8 bits, 1152 / 8 and 576 / 8. The fraction is
    // kept here and cut off by mpegAudioFrameBytes.
    header.frameLength = bitsPerSecond * bytesPerBitrate / header.sampleRate + header.paddingBit;
  }
  if (header.frameLength <= 1.0) {
    header.frameLength = 1.0;
    return kMpegAudioHeaderInvalid;
  }
  return kMpegAudioHeaderValid;
}

uint32_t mpegAudioFrameBytes(const MpegAudioHeader& header) { return static_cast<uint32_t>(header.frameLength); }

uint32_t mpegAudioSamplesPerFrame(const MpegAudioHeader& header) {
  if (header.layer == 1) return 384;
  if (header.layer == 3 && header.versionId != kMpegVersion1) return 576;
  return 1152;
}

int mpegAudioChannels(const MpegAudioHeader& header) { return header.mode == 3 ? 1 : 2; }
