// The bit reader against a naive reader, the stuffing and resync tests, and ceilLog2.
#include "decoder/bitstream/bit_reader.h"
#include "tests/decoder/support/bit_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nubra::bitstream {
namespace {

// Bit i of the data, zero past the end.
uint32_t naiveBit(const std::vector<uint8_t>& data, int64_t i) {
  if (i < 0 || uint64_t(i / 8) >= data.size()) return 0;
  return (data[size_t(i / 8)] >> (7 - i % 8)) & 1;
}

uint32_t naivePeek(const std::vector<uint8_t>& data, int64_t pos, int n) {
  uint32_t v = 0;
  for (int k = 0; k < n; ++k) v = (v << 1) | naiveBit(data, pos + k);
  return v;
}

// Random data of every length 0..40, read in random widths 1..32 to well past the end: every peek and read agrees
// with the naive reader, and the reader never touches memory past the chunk (checked by ASan: the data lives in
// a vector of exactly its length).
TEST(NubraBitReader, MatchesNaiveReaderOverRandomData) {
  std::mt19937 random(12345);
  for (size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> data(length);
      for (auto& b : data) b = uint8_t(random());
      BitReader r{};
      initBitReader(r, data.empty() ? nullptr : data.data(), uint32_t(length));
      int64_t pos = 0;
      while (pos < int64_t(length) * 8 + 96) {
        const int n = int(random() % 32) + 1;
        ASSERT_EQ(peekBits(r, n), naivePeek(data, pos, n)) << length << " at " << pos << " n " << n;
        ASSERT_EQ(readBits(r, n), naivePeek(data, pos, n));
        pos += n;
        ASSERT_EQ(bitsConsumed(r), pos);
        ASSERT_EQ(bitsLeft(r), int64_t(length) * 8 - pos);
      }
    }
  }
}

// A bit window made at any position of random data of every length, moved in random steps to well past the end:
// every peek agrees with the naive reader, and the reader it writes back to stands where the window stood, as if
// it had made the same steps itself (also when made and written back several times over).
TEST(NubraBitReader, WindowReadsAndGivesBackThePosition) {
  std::mt19937 random(4711);
  for (size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> data(length);
      for (auto& b : data) b = uint8_t(random());
      BitReader r{}, plain{};
      initBitReader(r, data.empty() ? nullptr : data.data(), uint32_t(length));
      initBitReader(plain, data.empty() ? nullptr : data.data(), uint32_t(length));
      int64_t pos = 0;
      while (pos < int64_t(length) * 8 + 96) {
        const int before = int(random() % 20);
        skipBits(r, before);
        skipBits(plain, before);
        pos += before;
        BitWindow window(r);
        for (int steps = int(random() % 12); steps > 0; --steps) {
          const int n = int(random() % 32) + 1;
          ASSERT_EQ(window.peek(n), naivePeek(data, pos, n)) << length << " at " << pos << " n " << n;
          const int step = int(random() % 33);
          window.skip(step);
          skipBits(plain, step);
          pos += step;
        }
        window.writeBack(r);
        ASSERT_EQ(bitsConsumed(r), pos);
        ASSERT_EQ(bitsConsumed(plain), pos);
        ASSERT_EQ(peekBits(r, 32), naivePeek(data, pos, 32)) << "the reader reads on from the window's position";
      }
    }
  }
}

TEST(NubraBitReader, EveryWidthAtEveryPosition) {
  std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  for (int start = 0; start < 64; ++start) {
    for (int n = 1; n <= 32; ++n) {
      BitReader r{};
      initBitReader(r, data.data(), uint32_t(data.size()));
      for (int s = start; s > 0; s -= 7) skipBits(r, s < 7 ? s : 7);
      ASSERT_EQ(peekBits(r, n), naivePeek(data, start, n)) << start << " " << n;
    }
  }
}

// The looks past the position (start-code test after 0..32 bits, the bits after the stuffing) at every position of
// a chunk that holds start-code prefixes, also across word boundaries and past the end.
TEST(NubraBitReader, LooksAheadPastThePositionLikeTheNaiveReader) {
  std::vector<uint8_t> data = {0x00, 0x00, 0x01, 0xB6, 0x7F, 0x00, 0x00, 0x01, 0x5A, 0x00, 0x00,
                               0x01, 0xC3, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x01};
  const int64_t end = int64_t(data.size()) * 8;
  for (int64_t start = 0; start < end + 16; ++start) {
    BitReader r{};
    initBitReader(r, data.data(), uint32_t(data.size()));
    for (int64_t s = start; s > 0; s -= 13) skipBits(r, s < 13 ? int(s) : 13);
    for (int skip = 0; skip <= 32; ++skip) {
      ASSERT_EQ(startCodePrefixAfter(r, skip), naivePeek(data, start + skip, 24) == 1 ? 1 : 0) << start << " " << skip;
    }
    const int stuffing = stuffingLength(r);
    for (int count = 1; count <= 32; ++count) {
      ASSERT_EQ(peekAfterStuffing(r, count, true), int64_t(naivePeek(data, start + stuffing, count)))
          << start << " " << count;
    }
  }
}

// The tests the macroblock loops make after every macroblock (stuffing, resync marker, the bits after the
// stuffing, the VOP's end) at every position of chunks that hold stuffing, markers, start codes and random bits,
// also past the end, against the same tests written bit by bit on the naive reader.
TEST(NubraBitReader, TestsAfterAMacroblockMatchTheNaiveReader) {
  std::mt19937 random(99);
  std::vector<std::vector<uint8_t>> chunks = {
      {0x0F, 0x00, 0x00, 0x80, 0x00, 0x7F, 0x00, 0x00, 0x01, 0xB6, 0x3F, 0x00, 0x00, 0x00, 0x01, 0x7F, 0x00, 0x01},
      {0x7F, 0xFF, 0x3F, 0x00, 0x00, 0x01, 0xB6, 0x01, 0x00, 0x00, 0xC0, 0x00, 0x01, 0x00}};
  for (int k = 0; k < 6; ++k) {
    std::vector<uint8_t> chunk(size_t(8 + k * 5));
    // Mostly zeros and ones in runs, as stuffing and markers are made of.
    for (auto& b : chunk) b = uint8_t(random() % 3 == 0 ? random() : (random() % 2 ? 0x00 : 0x7F));
    chunks.push_back(chunk);
  }
  for (const auto& data : chunks) {
    const int64_t end = int64_t(data.size()) * 8;
    for (int64_t start = 0; start < end + 16; ++start) {
      BitReader r{};
      initBitReader(r, data.data(), uint32_t(data.size()));
      skipBits(r, int(start));
      auto bits = [&](int64_t at, int n) { return naivePeek(data, start + at, n); };
      const int toBoundary = int((8 - start % 8) % 8);
      const int stuffing = toBoundary != 0 ? toBoundary : (bits(0, 8) == 0x7F ? 8 : 0);
      const bool acceptable = stuffing == 0 ? bits(0, 24) == 1 : bits(0, stuffing) == (1u << (stuffing - 1)) - 1;
      ASSERT_EQ(stuffingLength(r), stuffing) << start;
      for (int length = 16; length <= 23; ++length) {
        const uint32_t value = bits(stuffing, length);
        const int resync = !acceptable ? 0 : (value == 1 ? 1 : (value == 0 ? 2 : 0));
        ASSERT_EQ(resyncMarkerFollows(r, false, length), resync) << start << " length " << length;
        ASSERT_EQ(resyncMarkerFollows(r, true, length), 0);
      }
      for (int count = 1; count <= 32; ++count) {
        ASSERT_EQ(peekAfterStuffing(r, count, false), acceptable ? int64_t(bits(stuffing, count)) : -1) << start;
      }
      const uint32_t next24 = bits(toBoundary, 24);
      const int vopEnd = next24 > 1 ? 0
                         : toBoundary == 0 ? (next24 == 1 ? 1 : 0)
                                           : (bits(0, toBoundary) == (1u << (toBoundary - 1)) - 1 ? 1 : 0);
      ASSERT_EQ(atVopEnd(r), vopEnd) << start;
      ASSERT_EQ(bitsConsumed(r), start) << "nothing is consumed";
    }
  }
}

TEST(NubraBitReader, ByteAlignAndStuffing) {
  const std::vector<uint8_t> data = {0x7F, 0xFF, 0x3F, 0x00, 0x00, 0x01, 0xB6};
  BitReader r{};
  initBitReader(r, data.data(), uint32_t(data.size()));
  EXPECT_EQ(byteAlign(r), 0);
  EXPECT_EQ(bitsConsumed(r), 0);
  skipBits(r, 13);
  EXPECT_EQ(byteAlign(r), 3);
  EXPECT_EQ(bitsConsumed(r), 16);
  initBitReader(r, data.data(), uint32_t(data.size()));
  skipStuffing(r);  // on a boundary: a whole byte
  EXPECT_EQ(bitsConsumed(r), 8);
  skipBits(r, 3);
  skipStuffing(r);
  EXPECT_EQ(bitsConsumed(r), 16);

  struct Case {
    uint8_t byte;
    int n;
    int valid;
  };
  for (const Case& c : {Case{0x7F, 8, 1}, Case{0xFF, 8, 0}, Case{0x3F, 8, 0}, Case{0x7F, 1, 1}, Case{0x3F, 2, 0},
                        Case{0x7F, 2, 1}, Case{0xFF, 1, 0}, Case{0x1F, 3, 0}, Case{0x60, 3, 1}, Case{0x60, 4, 0}}) {
    const uint8_t byte[1] = {c.byte};
    initBitReader(r, byte, 1);
    EXPECT_EQ(isValidStuffing(r, c.n), c.valid) << int(c.byte) << " " << c.n;
  }
}

// Stuffing and resync-marker detection. Each case: bits before the position (consumed), then the bits that follow.
TEST(NubraBitReader, StuffingAndResyncTable) {
  struct Case {
    const char* name;
    int consumed;               // bits consumed before the test, taken from `prefix`
    std::vector<uint8_t> data;  // the whole buffer
    bool disable;
    int markerLength;
    int resync;       // resyncMarkerFollows
    int64_t after23;  // peekAfterStuffing(23)
    int vopEnd;       // atVopEnd
  };
  const std::vector<Case> cases = {
      // 3 bits consumed, stuffing 01111, then a 17-bit resync marker 0000 0000 0000 0000 1.
      {"marker after stuffing", 3, {0b00001111, 0x00, 0x00, 0x80, 0x00}, false, 17, 1, 0x80 >> 1 << 0, 0},
      {"markers disabled", 3, {0b00001111, 0x00, 0x00, 0x80, 0x00}, true, 17, 0, 0x80 >> 1 << 0, 0},
      // Invalid stuffing '00111' before the marker: not seen.
      {"bad stuffing", 3, {0b00000111, 0x00, 0x00, 0x80, 0x00}, false, 17, 0, -1, 0},
      // Stuffing then a start code: 2 for the resync test, 0 after 23 bits, and the VOP ends.
      {"start code", 3, {0b00001111, 0x00, 0x00, 0x01, 0xB6}, false, 17, 2, 0, 1},
      // On a boundary, a 0x7F stuffing byte then a start code: the resync test sees it, atVopEnd does not.
      {"0x7F on boundary", 8, {0x55, 0x7F, 0x00, 0x00, 0x01, 0xB6}, false, 17, 2, 0, 0},
      // On a boundary with a start code directly: empty stuffing counts before a start code.
      {"empty before start code", 8, {0x55, 0x00, 0x00, 0x01, 0xB6}, false, 17, 2, 0, 1},
      // On a boundary with a marker directly (no start code): empty stuffing does not count.
      {"empty before marker", 8, {0x55, 0x00, 0x00, 0x80, 0x00}, false, 17, 0, -1, 0},
      // 00 00 00 after valid stuffing ends the VOP as well.
      {"zeros after stuffing", 4, {0b00000111, 0x00, 0x00, 0x00, 0x00}, false, 17, 2, 0, 1},
  };
  for (const Case& c : cases) {
    BitReader r{};
    initBitReader(r, c.data.data(), uint32_t(c.data.size()));
    skipBits(r, c.consumed);
    EXPECT_EQ(resyncMarkerFollows(r, c.disable, c.markerLength), c.resync) << c.name;
    if (c.after23 >= 0) {
      EXPECT_EQ(peekAfterStuffing(r, 23, false) == 0, c.after23 == 0) << c.name;
    } else {
      EXPECT_EQ(peekAfterStuffing(r, 23, false), -1) << c.name;
    }
    EXPECT_EQ(atVopEnd(r), c.vopEnd) << c.name;
    EXPECT_EQ(bitsConsumed(r), c.consumed) << c.name;
  }
}

TEST(NubraBitReader, SkipResyncMarker) {
  test::BitWriter w;
  w.put(0, 16);
  w.put(1, 1);  // a 17-bit marker
  w.put(0x5, 3);
  const auto data = w.data();
  BitReader r{};
  initBitReader(r, data.data(), uint32_t(data.size()));
  EXPECT_EQ(skipResyncMarker(r, true, 17), 0);
  EXPECT_EQ(skipResyncMarker(r, false, 18), 0);
  EXPECT_EQ(bitsConsumed(r), 0);
  EXPECT_EQ(skipResyncMarker(r, false, 17), 1);
  EXPECT_EQ(bitsConsumed(r), 17);
  EXPECT_EQ(readBits(r, 3), 5u);
}

TEST(NubraBitReader, CeilLog2) {
  const std::pair<uint32_t, int> cases[] = {{0, 0},  {1, 0},  {2, 1},      {3, 2},      {4, 2},      {16, 4},
                                            {17, 5}, {99, 7}, {30000, 15}, {32768, 15}, {65535, 16}, {0x80000001u, 32}};
  for (auto [x, bits] : cases) EXPECT_EQ(ceilLog2(x), bits) << x;
  EXPECT_EQ(timeIncrementBits(1), 1);
  EXPECT_EQ(timeIncrementBits(0), 1);
  EXPECT_EQ(timeIncrementBits(25), 5);
}

TEST(NubraBitReader, ShortChunksReadZerosPastTheEnd) {
  for (uint32_t length = 0; length < 8; ++length) {
    std::vector<uint8_t> data(length, 0xFF);
    BitReader r{};
    initBitReader(r, data.data(), length);
    const uint64_t ones = length * 8;
    for (uint64_t i = 0; i < 80; ++i) ASSERT_EQ(readBits(r, 1), i < ones ? 1u : 0u) << length << " " << i;
    EXPECT_LT(bitsLeft(r), 0);
  }
}

}  // namespace
}  // namespace nubra::bitstream
