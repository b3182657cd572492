// MPEG audio frame headers: the bitrate and sample-rate tables, frame sizes and durations, and the frames of real
// elementary streams.
#include "avi/mpeg_audio.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using joindle_test::dataFile;
using joindle_test::readFile;

// A header from its fields: version id (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer (1..3), bitrate and sampling
// frequency indexes, padding, mode.
std::array<uint8_t, 4> mpegHeaderBytes(int version, int layer, int bitrateIndex, int rateIndex, int padding = 0,
                                       int mode = 1) {
  // The layer is stored as 4 - layer, so layer III becomes code 1. Bit 16 set means that no CRC
  // follows the header. With version 3, layer 3, bitrate index 9, rate index 0 and the default
  // mode 1 the bytes are FF FB 90 40.
  const uint32_t word = (0x7FFu << 21) | (uint32_t(version) << 19) | (uint32_t(4 - layer) << 17) | (1u << 16) |
                        (uint32_t(bitrateIndex) << 12) | (uint32_t(rateIndex) << 10) | (uint32_t(padding) << 9) |
                        (uint32_t(mode) << 6);
  // The header is big-endian: the sync bits have to come first in memory, whatever the byte order
  // of the host.
  return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

struct HeaderCase {
  const char* what;
  int version, layer, bitrateIndex, rateIndex, padding;
  int bitrate, sampleRate;
  // The exact length keeps its fraction, while frameBytes is what one frame occupies: 417.95918
  // against 417.
  double frameLength;
  uint32_t frameBytes, samples;
};

TEST(MpegAudioHeader, TablesSizesAndDurations) {
  const HeaderCase cases[] = {
      {"MPEG-1 layer III 128k 44.1k", 3, 3, 9, 0, 0, 128, 44100, 417.95918, 417, 1152},
      {"same with padding", 3, 3, 9, 0, 1, 128, 44100, 418.95918, 418, 1152},
      {"MPEG-1 layer III 320k 48k", 3, 3, 14, 1, 0, 320, 48000, 960, 960, 1152},
      {"MPEG-1 layer III 32k 32k", 3, 3, 1, 2, 0, 32, 32000, 144, 144, 1152},
      {"MPEG-1 layer II 192k 48k", 3, 2, 10, 1, 0, 192, 48000, 576, 576, 1152},
      {"MPEG-1 layer II 384k 44.1k", 3, 2, 14, 0, 0, 384, 44100, 1253.87755, 1253, 1152},
      {"MPEG-1 layer I 448k 48k", 3, 1, 14, 1, 0, 448, 48000, 448, 448, 384},
      {"MPEG-1 layer I 32k 44.1k (whole slots)", 3, 1, 1, 0, 1, 32, 44100, 36, 36, 384},
      {"MPEG-2 layer III 32k 22.05k", 2, 3, 4, 0, 0, 32, 22050, 104.48980, 104, 576},
      {"MPEG-2 layer III 160k 24k", 2, 3, 14, 1, 1, 160, 24000, 481, 481, 576},
      {"MPEG-2 layer II 64k 16k: 1152 samples", 2, 2, 8, 2, 0, 64, 16000, 576, 576, 1152},
      {"MPEG-2 layer I 256k 22.05k", 2, 1, 14, 0, 0, 256, 22050, 556, 556, 384},
      {"MPEG-2.5 layer III 8k 8k", 0, 3, 1, 2, 0, 8, 8000, 72, 72, 576},
      {"MPEG-2.5 layer III 64k 11.025k", 0, 3, 8, 0, 0, 64, 11025, 417.95918, 417, 576},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = mpegHeaderBytes(c.version, c.layer, c.bitrateIndex, c.rateIndex, c.padding);
    MpegAudioHeader h;
    ASSERT_EQ(parseMpegAudioHeader(bytes.data(), h), kMpegAudioHeaderValid);
    EXPECT_EQ(h.versionId, c.version);
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.bitrate, c.bitrate);
    EXPECT_EQ(h.sampleRate, c.sampleRate);
    EXPECT_NEAR(h.frameLength, c.frameLength, 1e-4);
    EXPECT_EQ(mpegAudioFrameBytes(h), c.frameBytes);
    EXPECT_EQ(mpegAudioSamplesPerFrame(h), c.samples);
  }
}

TEST(MpegAudioHeader, SyncAndReservedValues) {
  MpegAudioHeader h;
  // A marker value that is in no bitrate table, so that any write by the parser would show.
  h.bitrate = 77;
  // The mask turns 0xE0 into 0xC0, which clears just the last of the eleven sync bits.
  const uint8_t noSync[4] = {0xFF, 0xE0 & 0xC0, 0x90, 0x00};
  EXPECT_EQ(parseMpegAudioHeader(noSync, h), kMpegAudioNoSync);
  EXPECT_EQ(h.bitrate, 77);  // untouched without a sync word

  struct Reserved {
    const char* what;
    std::array<uint8_t, 4> bytes;
  };
  // Each entry departs from the valid header (3, 3, 9, 0) in a single field, so a rejection can be
  // due only to that field.
  const Reserved reserved[] = {
      {"bitrate index 15", mpegHeaderBytes(3, 3, 15, 0)},
      {"free format", mpegHeaderBytes(3, 3, 0, 0)},
      {"sampling frequency index 3", mpegHeaderBytes(3, 3, 9, 3)},
      {"reserved version", mpegHeaderBytes(1, 3, 9, 0)},
  };
  for (const Reserved& r : reserved) {
    SCOPED_TRACE(r.what);
    // A fresh record for each case keeps values of an earlier parse out of the checks.
    MpegAudioHeader record;
    EXPECT_EQ(parseMpegAudioHeader(r.bytes.data(), record), kMpegAudioHeaderInvalid);
    EXPECT_EQ(record.frameLength, 1.0);
  }
  auto layerReserved = mpegHeaderBytes(3, 3, 9, 0);
  // Bits 1 and 2 of the second byte hold the layer code, so 0xFB becomes 0xF9.
  layerReserved[1] &= ~0x06;  // layer code 0
  MpegAudioHeader record;
  EXPECT_EQ(parseMpegAudioHeader(layerReserved.data(), record), kMpegAudioHeaderInvalid);
  // The reserved code is reported as layer 0, not as the 4 that 4 - code would give.
  EXPECT_EQ(record.layer, 0);
}

TEST(MpegAudioHeader, KeptStreamFieldsOverrideTheBytes) {
  MpegAudioHeader h;
  // This first parse fills the fields that the second call, with its last argument true, keeps.
  ASSERT_EQ(parseMpegAudioHeader(mpegHeaderBytes(3, 3, 9, 0).data(), h), kMpegAudioHeaderValid);
  // An MPEG-2 layer II header at 48 kHz read with the fields of the stream locked on: MPEG-1 layer III 44.1 kHz.
  ASSERT_EQ(parseMpegAudioHeader(mpegHeaderBytes(2, 2, 9, 1).data(), h, true), kMpegAudioHeaderValid);
  EXPECT_EQ(h.versionId, kMpegVersion1);
  EXPECT_EQ(h.layer, 3);
  EXPECT_EQ(h.sampleRate, 44100);
  // The index still comes from the new bytes; the MPEG-2 layer II table would give 80 for it.
  EXPECT_EQ(h.bitrate, 128);  // bitrate index 9 of the kept table
}

struct StreamWalk {
  size_t frames = 0;
  size_t end = 0;
  std::vector<uint32_t> sizes;
};

// Walks frames back to back from `start` as far as whole frames go.
StreamWalk walk(const std::vector<uint8_t>& data, size_t start, size_t end) {
  StreamWalk result;
  size_t position = start;
  MpegAudioHeader h;
  // The order of the conditions matters: four bytes must remain before the parser reads them, and
  // the frame size is known only once h is filled. A frame that would pass the end is not counted.
  while (position + 4 <= end && parseMpegAudioHeader(&data[position], h) == kMpegAudioHeaderValid &&
         position + mpegAudioFrameBytes(h) <= end) {
    result.sizes.push_back(mpegAudioFrameBytes(h));
    position += mpegAudioFrameBytes(h);
    ++result.frames;
  }
  result.end = position;
  return result;
}

TEST(MpegAudioHeader, RealStreamsSplitIntoTheirFrames) {
  struct FileCase {
    const char* name;
    size_t start, tail;  // bytes of tags before and after the frames
    size_t frames;
  };
  // The walk looks at headers alone, so the Xing frame at the start of tone_vbr.mp3 counts as one
  // of its 97 frames.
  const FileCase files[] = {
      {"tone.mp3", 321, 128, 96},
      {"tone_lsf.mp3", 0, 0, 97},
      {"tone.mp2", 0, 0, 105},
      {"tone_vbr.mp3", 0, 0, 97},
  };
  for (const FileCase& f : files) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> data = readFile(dataFile(std::string("audio/") + f.name));
    // With an empty file the unsigned subtraction of the tail below would wrap round, and the walk
    // would read past the data.
    ASSERT_FALSE(data.empty());
    const StreamWalk w = walk(data, f.start, data.size() - f.tail);
    EXPECT_EQ(w.frames, f.frames);
    // Together with the count this shows that the frames lie back to back right up to the tail,
    // with no bytes left over.
    EXPECT_EQ(w.end, data.size() - f.tail);
  }
}

}  // namespace
