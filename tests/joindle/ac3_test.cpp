// AC-3 frame headers: the frame-size table, channel layouts and the frames of a real elementary stream.
#include "avi/ac3.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A header: syncword, crc, fscod/frmsizecod, bsid/bsmod, then acmod and the bits after it as given.
std::array<uint8_t, 8> ac3HeaderBytes(int fscod, int frmsizecod, int bsid, int acmod, uint32_t bitsAfterAcmod,
                                      int bitCount) {
  // The two bytes after the syncword are a fixed filler for the crc. Headers of different content
  // parse as valid with them, so parsing does not depend on the checksum.
  std::array<uint8_t, 8> bytes{0x0B, 0x77, 0x12, 0x34};
  // The rate code takes the top two bits and the size code the lower six: codes 1 and 20 give
  // 0x54.
  bytes[4] = uint8_t((fscod << 6) | frmsizecod);
  bytes[5] = uint8_t((bsid << 3) | 0);
  // acmod (3 bits) followed by the given bits, from the top of byte 6.
  const uint32_t tail = (uint32_t(acmod) << bitCount) | bitsAfterAcmod;
  const int total = 3 + bitCount;
  // Moves acmod to the top of a 16-bit value. Stereo with bits 001 is 010001, shifted by 10 to
  // 0x4400, so byte 6 is 0x44. The given bits must fit in bitCount, or they would spill into
  // acmod, and bitCount may be at most 13.
  const uint32_t aligned = tail << (16 - total);
  bytes[6] = uint8_t(aligned >> 8);
  bytes[7] = uint8_t(aligned);
  return bytes;
}

TEST(Ac3Header, FrameSizesByRateAndCode) {
  struct Case {
    int fscod, frmsizecod;
    int sampleRate, bitrate, words;
  };
  // A frame holds 1536 samples. At 44100 Hz and 192 kbit/s that is 417.96 words: the even code 20
  // rounds down to 417, the odd code 21 gives 418. At 48000 and 32000 Hz the division is exact.
  const Case cases[] = {
      {0, 0, 48000, 32, 64},    {0, 28, 48000, 384, 768},  {0, 37, 48000, 640, 1280},
      {1, 20, 44100, 192, 417}, {1, 21, 44100, 192, 418},  {1, 36, 44100, 640, 1393},
      {2, 8, 32000, 64, 192},   {2, 37, 32000, 640, 1920}, {0, 20, 48000, 192, 384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fscod " << c.fscod << " frmsizecod " << c.frmsizecod);
    Ac3Header h;
    ASSERT_EQ(parseAc3Header(ac3HeaderBytes(c.fscod, c.frmsizecod, 8, 2, 0, 3).data(), h), kAc3HeaderValid);
    EXPECT_EQ(h.sampleRate, c.sampleRate);
    EXPECT_EQ(h.bitrate, c.bitrate);
    EXPECT_EQ(h.frameSizeWords, c.words);
    // Words are 16 bits, so the length in bytes is twice their count.
    EXPECT_EQ(h.frameLength, c.words * 2.0);
  }
}

TEST(Ac3Header, ChannelLayoutsAndTheLowFrequencyChannel) {
  struct Case {
    int acmod;
    uint32_t bits;  // mixing levels present for this layout, then lfeon = 1
    int count;
    int channels;
  };
  const Case cases[] = {
      {0, 0b1, 1, 2},        // 1+1: no mixing levels
      {1, 0b1, 1, 1},        // mono
      {2, 0b00'1, 3, 2},     // stereo: dsurmod
      {3, 0b00'1, 3, 3},     // 3/0: cmixlev
      {6, 0b00'1, 3, 4},     // 2/2: surmixlev
      {7, 0b00'00'1, 5, 5},  // 3/2: cmixlev and surmixlev
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acmod);
    Ac3Header h;
    ASSERT_EQ(parseAc3Header(ac3HeaderBytes(0, 28, 8, c.acmod, c.bits, c.count).data(), h), kAc3HeaderValid);
    EXPECT_EQ(h.acmod, c.acmod);
    // The low-frequency channel is not included: 3/2 stays at 5 although lfeon is set.
    EXPECT_EQ(h.channels, c.channels);
    // The mixing bits are all 0 and only lfeon is 1, so a parser that skipped too few bits would
    // read 0 here.
    EXPECT_EQ(h.lfeOn, 1);
  }
}

TEST(Ac3Header, SyncAndReservedCodes) {
  Ac3Header h;
  // A marker value: without a syncword the header must keep what it held before.
  h.bitrate = 5;
  const uint8_t noSync[8] = {0x0B, 0x78, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(parseAc3Header(noSync, h), kAc3NoSync);
  EXPECT_EQ(h.bitrate, 5);
  // Size codes end at 37, so 38 is the first one outside the table; below it, rate code 3 is
  // reserved. The syncword is right in these cases, which is why they report an invalid header and
  // not a missing sync.
  EXPECT_EQ(parseAc3Header(ac3HeaderBytes(0, 38, 8, 2, 0, 3).data(), h), kAc3HeaderInvalid);
  EXPECT_EQ(parseAc3Header(ac3HeaderBytes(3, 10, 8, 2, 0, 3).data(), h), kAc3HeaderInvalid);
  EXPECT_EQ(parseAc3Header(ac3HeaderBytes(0, 10, 16, 2, 0, 3).data(), h), kAc3HeaderInvalid);  // another syntax
}

TEST(Ac3Header, RealStreamSplitsIntoItsFrames) {
  std::ifstream in(std::string(PEMU_TEST_DATA_DIR) + "/audio/tone.ac3", std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Also catches a file that did not open, which would leave the data empty.
  ASSERT_EQ(data.size(), 60672u);
  size_t position = 0;
  size_t frames = 0;
  Ac3Header h;
  // Steps from header to header by the parsed length and needs eight readable bytes each time. At
  // 192 kbit/s and 48000 Hz a frame is 768 bytes, and 79 of them make exactly 60672.
  while (position + 8 <= data.size() && parseAc3Header(&data[position], h) == kAc3HeaderValid) {
    EXPECT_EQ(h.sampleRate, 48000);
    EXPECT_EQ(h.bitrate, 192);
    EXPECT_EQ(h.acmod, 2);
    position += static_cast<size_t>(h.frameLength);
    ++frames;
  }
  EXPECT_EQ(frames, 79u);
  EXPECT_EQ(position, data.size());
}

}  // namespace
