#pragma once
// MPEG audio frame headers (MPEG-1, MPEG-2 and MPEG-2.5, layers I to III): the fields of one 32-bit header, the
// bitrate and sample-rate tables, and the size and duration of the frame it starts. Shared by the muxing library,
// which splits elementary streams into frames, and the certification checker, which walks the frames of audio
// chunks.

#include <cstddef>
#include <cstdint>

// Version ids as the header codes them.
inline constexpr int kMpegVersion25 = 0;
inline constexpr int kMpegVersionReserved = 1;
inline constexpr int kMpegVersion2 = 2;
inline constexpr int kMpegVersion1 = 3;

struct MpegAudioHeader {
  int versionId = 0;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1 (1 is reserved)
  int layer = 0;      // 1, 2 or 3; 0 for the reserved layer code
  int protectionBit = 0;
  int bitrateIndex = 0;
  int bitrate = 0;  // kbit/s; 0 for the free format, -1 for the reserved index
  int samplingFrequencyIndex = 0;
  int sampleRate = 0;  // Hz; -1 for the reserved index
  int mode = 0;        // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int modeExtension = 0;
  int paddingBit = 0;
  int privateBit = 0;
  int copyright = 0;
  int original = 0;
  int emphasis = 0;
  double frameLength = 0;  // bytes, before truncation (417.959... for 128 kbit/s at 44.1 kHz, no padding)
};

// Results of parseMpegAudioHeader.
inline constexpr int kMpegAudioHeaderValid = 0;
inline constexpr int kMpegAudioNoSync = 1;
inline constexpr int kMpegAudioHeaderInvalid = 2;

// Reads the four header bytes at `bytes` into `header`. The first 11 bits must be set (else kMpegAudioNoSync and
// the record is unchanged). With `keepStreamFields` the version id, layer and sampling frequency index are not
// read from the bytes but kept from the record, as a caller that has locked onto a stream does. Bitrate and sample
// rate come from the tables of the version and layer; a reserved version leaves them as they were. The header is
// valid when the version and layer are not reserved, neither table value is reserved and the frame is longer than
// one byte; otherwise the frame length becomes 1.0 and the result is kMpegAudioHeaderInvalid.
int parseMpegAudioHeader(const uint8_t* bytes, MpegAudioHeader& header, bool keepStreamFields = false);

// The whole number of bytes of the frame a valid header starts (the frame length truncated).
uint32_t mpegAudioFrameBytes(const MpegAudioHeader& header);
// Samples per channel in one frame: 384 for layer I, 1152 for layer II and MPEG-1 layer III, 576 for layer III
// of MPEG-2 and MPEG-2.5.
uint32_t mpegAudioSamplesPerFrame(const MpegAudioHeader& header);
// 1 for single channel, else 2.
int mpegAudioChannels(const MpegAudioHeader& header);
