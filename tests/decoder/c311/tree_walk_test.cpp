// The tree walker and the decoders on small hand-made trees: links (also nested), leaves of every length in a
// level, the three coefficient escapes, unused code space and the vector escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/c311/vlc.h"
#include "tests/decoder/c311/bit_io.h"

namespace nubra::c311 {
namespace {

using testing::BitWriter;
using testing::PlainBitReader;

// A leaf keeps its value in the low ten bits and its code length above them, so leaf(6, 40) is 6 *
// 1024 + 40 = 6184. With lengths this small a leaf stays below 1 << 16.
constexpr uint32_t leaf(uint32_t length, uint32_t value) { return length * 1024 + value; }
// The upper half holds the index width of the next level and is therefore non-zero, unlike in the
// leaves here: link(2, 64) is 0x20040.
constexpr uint32_t link(uint32_t bits, uint32_t offset) { return (bits << 16) | offset; }

// Codes: 1 -> 5, 01 -> 7, 001 -> 9, 000100..000111 -> 11..14, 000000 -> 40, 000010 -> 41, 000011 -> 42,
// 000001 then a 2-bit level: 0 -> 20, 10 -> 21, 11 then a nested 1-bit level: 0 -> 30, 1 -> 31.
std::vector<uint32_t> handMadeValueTree() {
  // Entries 0 to 63 are the first level, indexed by six bits; 64 to 67 are the two-bit level and
  // 68 to 69 the one-bit level below it.
  std::vector<uint32_t> tree(70, 0);
  // A code shorter than six bits must fill every index it is a prefix of: 1 takes 32 to 63, 01
  // takes 16 to 31.
  for (uint32_t i = 32; i < 64; ++i) tree[i] = leaf(1, 5);
  for (uint32_t i = 16; i < 32; ++i) tree[i] = leaf(2, 7);
  for (uint32_t i = 8; i < 16; ++i) tree[i] = leaf(3, 9);
  for (uint32_t i = 4; i < 8; ++i) tree[i] = leaf(6, 11 + (i - 4));
  tree[0] = leaf(6, 40);
  tree[2] = leaf(6, 41);
  tree[3] = leaf(6, 42);
  tree[1] = link(2, 64);
  // Lengths below the first level count only the bits of their own level: 0000010 spends six bits
  // on the link and one here, seven in all.
  tree[64] = tree[65] = leaf(1, 20);
  tree[66] = leaf(2, 21);
  tree[67] = link(1, 4);  // relative to the level at 64
  tree[68] = leaf(1, 30);
  tree[69] = leaf(1, 31);
  return tree;
}

TEST(Nubra311TreeWalk, ValueTreeFollowsLinksAndConsumesExactlyTheCode) {
  const std::vector<uint32_t> entries = handMadeValueTree();
  const ValueTree tree{entries.data(), static_cast<uint32_t>(entries.size())};
  struct Case {
    std::string code;
    uint32_t value;
  };
  const Case cases[] = {{"1", 5},         {"01", 7},         {"001", 9},       {"000100", 11},
                        {"000111", 14},   {"000000", 40},    {"000011", 42},   {"0000010", 20},
                        {"00000110", 21}, {"000001110", 30}, {"000001111", 31}};
  for (const Case& c : cases) {
    // The bits after a code select among its repeated entries: code 1 lands on index 63 before
    // ones and on index 32 before zeros. Value and consumed length must not depend on them.
    for (const char* tail : {"", "1111111111", "0000000000"}) {
      BitWriter writer;
      writer.put(c.code);
      writer.put(tail);
      PlainBitReader reader(writer.bytes());
      EXPECT_EQ(decodeValue(tree, reader), c.value) << c.code << tail;
      EXPECT_EQ(reader.position(), c.code.size()) << c.code << tail;
    }
  }
}

TEST(Nubra311TreeWalk, DcMagnitudeZeroReadsNoSignBit) {
  const std::vector<uint32_t> entries = handMadeValueTree();
  const ValueTree tree{entries.data(), static_cast<uint32_t>(entries.size())};
  // A non-zero magnitude is followed by one sign bit, 1 for negative: "11" is magnitude 5 and a
  // sign, giving -5 after two bits.
  struct Case {
    std::string bits;
    int32_t dc;
    size_t consumed;
  };
  // Value 5 is code "1", so a magnitude; code "0000010" is magnitude 20.
  const Case cases[] = {{"11", -5, 2}, {"10", 5, 2}, {"00000101", -20, 8}, {"00000100", 20, 8}};
  for (const Case& c : cases) {
    BitWriter writer;
    writer.put(c.bits);
    PlainBitReader reader(writer.bytes());
    EXPECT_EQ(decodeDc(tree, reader), c.dc) << c.bits;
    EXPECT_EQ(reader.position(), c.consumed) << c.bits;
  }
  // A tree whose every code means magnitude 0: no sign bit follows.
  std::vector<uint32_t> zeros(64, leaf(1, 0));
  const ValueTree zeroTree{zeros.data(), 64};
  BitWriter writer;
  // The second 1 would read as a sign bit; position 1 shows that it is left for the next element.
  writer.put("11");
  PlainBitReader reader(writer.bytes());
  EXPECT_EQ(decodeDc(zeroTree, reader), 0);
  EXPECT_EQ(reader.position(), 1u);
}

// Coefficient tree: 1 -> (0, 0, 1), 01 -> (1, 2, 3), 001 level escape, 0001 run escape, 00001 fixed escape,
// 00000 unused code space.
struct HandMadeCoefTree {
  std::vector<uint32_t> entries = std::vector<uint32_t>(64, 0);
  // Each record is last, run, level and code length. The escapes carry marker values instead of an
  // event: level 0 for the level escape, run -1 with level 1 for the run escape, and run -1 with
  // level -1 for the fixed escape.
  std::vector<CoefEventRecord> events = {{0, 0, 1, 1},  {1, 2, 3, 2},   {0, 0, 0, 3},
                                         {0, -1, 1, 4}, {0, -1, -1, 5}, {1, kBlockEndRun, 1, 5}};
  CoefLimits limits{};
  HandMadeCoefTree() {
    // The entries are indices into events, repeated for short codes as in the value tree;
    // events[0] covers the 32 indices that start with 1.
    for (uint32_t i = 32; i < 64; ++i) entries[i] = 0;
    for (uint32_t i = 16; i < 32; ++i) entries[i] = 1;
    for (uint32_t i = 8; i < 16; ++i) entries[i] = 2;
    for (uint32_t i = 4; i < 8; ++i) entries[i] = 3;
    entries[2] = entries[3] = 4;
    entries[0] = entries[1] = 5;
    // lmax is indexed by last and run, rmax by last and level. Only the pairs that the escape
    // cases reach are set; the others stay zero.
    limits.lmax[0][0] = 4;
    limits.lmax[1][2] = 1;
    limits.rmax[0][1] = 10;
    limits.rmax[1][3] = 2;
  }
  // The returned tree points into this object's vectors and limits, so the object must outlive it
  // and its vectors must not be resized meanwhile.
  CoefTree tree() const {
    return {entries.data(), static_cast<uint32_t>(entries.size()), events.data(), static_cast<uint32_t>(events.size()),
            &limits};
  }
};

TEST(Nubra311TreeWalk, CoefficientEventsAndEscapes) {
  const HandMadeCoefTree hand;
  const CoefTree tree = hand.tree();
  struct Case {
    const char* what;
    std::string bits;
    // Added to the run on top of RMAX by the run escape only: 1 for inter blocks, 0 for intra
    // blocks.
    int32_t runEscapeExtra;
    CoefficientEvent event;
  };
  // After a level or run escape comes an ordinary event code with its sign: 001 1 0 is event (0,
  // 0, 1) with level 1 + lmax[0][0] = 5. The fixed escape instead holds one bit of last, six of
  // run and eight of level in two's complement, so 10000000 is -128.
  const Case cases[] = {
      {"event, negative", "11", 1, {0, 0, -1}},
      {"event, positive", "010", 1, {1, 2, 3}},
      {"level escape adds LMAX",
       "001"
       "1"
       "0",
       1,
       {0, 0, 5}},
      {"level escape, last 1, negative",
       "001"
       "01"
       "1",
       1,
       {1, 2, -4}},
      {"run escape in inter blocks adds RMAX + 1",
       "0001"
       "1"
       "0",
       1,
       {0, 11, 1}},
      {"run escape in intra blocks adds RMAX",
       "0001"
       "1"
       "0",
       0,
       {0, 10, 1}},
      {"run escape, last 1",
       "0001"
       "01"
       "1",
       1,
       {1, 2 + 2 + 1, -3}},
      {"fixed escape, level -1",
       "00001"
       "1"
       "111111"
       "11111111",
       1,
       {1, 63, -1}},
      {"fixed escape, level 127",
       "00001"
       "0"
       "000011"
       "01111111",
       1,
       {0, 3, 127}},
      {"fixed escape, level -128",
       "00001"
       "0"
       "000000"
       "10000000",
       1,
       {0, 0, -128}},
      {"escape inside an escape ends the block",
       "001"
       "001",
       1,
       {1, kBlockEndRun, 0}},
      {"unused code space ends the block",
       "00000"
       "0",
       1,
       {1, kBlockEndRun, 1}},
  };
  for (const Case& c : cases) {
    BitWriter writer;
    writer.put(c.bits);
    PlainBitReader reader(writer.bytes());
    const CoefficientEvent event = decodeCoefficient(tree, reader, c.runEscapeExtra);
    EXPECT_EQ(event.last, c.event.last) << c.what;
    EXPECT_EQ(event.run, c.event.run) << c.what;
    EXPECT_EQ(event.level, c.event.level) << c.what;
    // After an end-of-block result no further event is expected, so the number of bits consumed is
    // compared only for real events.
    if (c.event.run != kBlockEndRun) {
      EXPECT_EQ(reader.position(), c.bits.size()) << c.what;
    }
  }
}

TEST(Nubra311TreeWalk, VectorDifferencesAndTheEscape) {
  // 1 -> (0, 0), 01 -> escape, 00 then a nested 2-bit level: 00 -> (3, -2), 01 -> (-1, 0), 1x -> (0, 5).
  std::vector<uint32_t> entries(68, 0);
  for (uint32_t i = 32; i < 64; ++i) entries[i] = 0;
  for (uint32_t i = 16; i < 32; ++i) entries[i] = 1;
  for (uint32_t i = 1; i < 16; ++i) entries[i] = 2;  // 00xxxx other than 000000: (7, 7), 6 bits
  // Only index 0 links onward, so nested codes start after six zero bits. Record lengths there
  // count the nested bits alone: 000000 then 1 gives (0, 5) after 6 + 1 = 7 bits.
  entries[0] = link(2, 64);
  entries[64] = 3;
  entries[65] = 4;
  entries[66] = entries[67] = 5;
  const std::vector<VectorRecord> records = {{0, 0, 1}, {kVectorEscapeX, 0, 2}, {7, 7, 6}, {3, -2, 2}, {-1, 0, 2},
                                             {0, 5, 1}};
  const VectorTree tree{entries.data(), static_cast<uint32_t>(entries.size()), records.data(),
                        static_cast<uint32_t>(records.size())};
  struct Case {
    std::string bits;
    int32_t x, y;
    size_t consumed;
  };
  // The escape is followed by two six-bit fields, x then y, each stored with 32 added: 000000 is
  // -32, 111111 is 31 and 011111 is -1. Two code bits and twelve field bits make 14.
  const Case cases[] = {{"1", 0, 0, 1},
                        {"01"
                         "000000"
                         "111111",
                         -32, 31, 14},
                        {"01"
                         "100000"
                         "011111",
                         0, -1, 14},
                        {"000100", 7, 7, 6},
                        {"000000"
                         "00",
                         3, -2, 8},
                        {"000000"
                         "01",
                         -1, 0, 8},
                        {"000000"
                         "10",
                         0, 5, 7}};
  for (const Case& c : cases) {
    BitWriter writer;
    writer.put(c.bits);
    PlainBitReader reader(writer.bytes());
    // 99 is no expected component, so an output that the decoder leaves unwritten fails the
    // comparison.
    int32_t x = 99, y = 99;
    decodeVectorDiff(tree, reader, x, y);
    EXPECT_EQ(x, c.x) << c.bits;
    EXPECT_EQ(y, c.y) << c.bits;
    EXPECT_EQ(reader.position(), c.consumed) << c.bits;
  }
}

}  // namespace
}  // namespace nubra::c311
