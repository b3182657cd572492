// Motion vectors: every motion code, the residual and the wrap, the range checks, median prediction with its
// availability rules and the interlaced predictor.
#include <gtest/gtest.h>

#include <string>

#include "decoder/recon/motion_vectors.h"
#include "decoder_fixture.h"
#include "tests/decoder/support/bit_writer.h"

namespace nubra::recon {
namespace {

using nubra::test::BitWriter;
using test::DecoderFixture;
using test::ReaderOver;
using test::readTableData;

// The code word of a motion code, from the data file.
std::string motionCodeWord(int value) {
  for (const auto& row : readTableData("mpeg4_mvd")) {
    if (std::stoi(row.words.at(0)) == value) return row.code;
  }
  ADD_FAILURE() << "no code for " << value;
  return "1";
}

TEST(NubraMotionVector, EveryMotionCodeAndTheElevenZeroPrefix) {
  const auto rows = readTableData("mpeg4_mvd");
  ASSERT_EQ(rows.size(), 65u);
  for (const auto& row : rows) {
    BitWriter w;
    w.putCode(row.code);
    w.put(0xFFFFFFFF, 32);
    ReaderOver r(w.data());
    EXPECT_EQ(decodeMotionCode(r.reader), std::stoi(row.words.at(0))) << row.code;
    EXPECT_EQ(bitstream::bitsConsumed(r.reader), static_cast<std::int64_t>(row.code.size())) << row.code;
  }
  ReaderOver elevenZeros({0x00, 0x1F, 0xFF, 0xFF});
  EXPECT_EQ(decodeMotionCode(elevenZeros.reader), kInvalidMotionCode);
  int difference = 0;
  ReaderOver again({0x00, 0x1F, 0xFF, 0xFF});
  EXPECT_FALSE(decodeMotionDifference(again.reader, 3, difference));
}

TEST(NubraMotionVector, ResidualAndWrap) {
  struct Case {
    int fcode, code;
    std::uint32_t residual;
    int difference;
  };
  const Case cases[] = {{1, 5, 0, 5}, {1, -32, 0, -32}, {2, 3, 1, 6},      {2, -3, 0, -5},
                        {3, 1, 3, 4}, {3, 0, 0, 0},     {7, 32, 63, 2048}, {7, -1, 0, -1}};
  for (const Case& c : cases) {
    BitWriter w;
    w.putCode(motionCodeWord(c.code));
    if (c.fcode > 1 && c.code != 0) w.put(c.residual, c.fcode - 1);
    w.put(0xFFFFFFFF, 32);
    const std::int64_t bits = w.bitCount() - 32;
    ReaderOver r(w.data());
    int difference = 0;
    ASSERT_TRUE(decodeMotionDifference(r.reader, c.fcode, difference));
    EXPECT_EQ(difference, c.difference) << c.fcode << " " << c.code;
    EXPECT_EQ(bitstream::bitsConsumed(r.reader), bits);
  }
  const int wraps[][3] = {{1, 32, -32}, {1, -33, 31}, {1, 31, 31}, {1, -32, -32}, {2, 64, -64}, {3, -129, 127}};
  for (const auto& w : wraps) EXPECT_EQ(wrapVectorComponent(w[1], w[0]), w[2]) << w[0] << " " << w[1];
}

// The pair decoder reads what two single decodes read: the same differences and bits, at every bit offset, for
// every f_code, the longest codes with the longest residuals, zero codes (no residual), an invalid x (nothing
// read) and an invalid y (x read), and a pair that ends the chunk.
TEST(NubraMotionVector, PairReadsWhatTwoSingleDecodesRead) {
  struct Pair {
    const char* name;
    std::string x, y;  // code words
    bool tail;         // nothing after the pair
  };
  const std::string invalid = "00000000000";
  const Pair pairs[] = {
      {"zeros", motionCodeWord(0), motionCodeWord(0), false},
      {"longest", motionCodeWord(-32), motionCodeWord(32), false},
      {"mixed", motionCodeWord(1), motionCodeWord(-17), false},
      {"zero then longest", motionCodeWord(0), motionCodeWord(-31), false},
      {"invalid x", invalid, motionCodeWord(3), false},
      {"invalid y", motionCodeWord(-2), invalid, false},
      {"at the chunk's end", motionCodeWord(32), motionCodeWord(-32), true},
  };
  for (const Pair& pair : pairs) {
    for (int fcode = 1; fcode <= 7; ++fcode) {
      for (int offset = 0; offset < 8; ++offset) {
        BitWriter w;
        w.put(0x5A, offset);
        w.putCode(pair.x);
        if (fcode > 1 && pair.x != motionCodeWord(0)) w.put(0x2A, fcode - 1);
        w.putCode(pair.y);
        if (fcode > 1 && pair.y != motionCodeWord(0)) w.put(0x15, fcode - 1);
        if (!pair.tail) w.put(0xFFFFFFFF, 32);
        ReaderOver single(w.data()), both(w.data());
        bitstream::skipBits(single.reader, offset);
        bitstream::skipBits(both.reader, offset);
        int sx = 1000, sy = 1000, px = 1000, py = 1000;
        const bool singleValid =
            decodeMotionDifference(single.reader, fcode, sx) && decodeMotionDifference(single.reader, fcode, sy);
        const bool pairValid = decodeVectorDifference(both.reader, fcode, px, py);
        const std::string where =
            std::string(pair.name) + " fcode " + std::to_string(fcode) + " offset " + std::to_string(offset);
        EXPECT_EQ(pairValid, singleValid) << where;
        EXPECT_EQ(px, sx) << where;
        EXPECT_EQ(py, sy) << where;
        EXPECT_EQ(bitstream::bitsConsumed(both.reader), bitstream::bitsConsumed(single.reader)) << where;
      }
    }
  }
}

class NubraMotionVectorPrediction : public ::testing::Test {
 protected:
  DecoderFixture fixture{64, 48};  // 4 x 3 macroblocks
  DecoderCore& core() { return fixture.core(); }
  MotionVector& mv(int x, int y, int entry) { return vectorAt(core(), core().motionVectors, x, y, entry); }

  // Decodes one vector of the given differences (f_code 1).
  int decode(int dx, int dy, int column, int row, int block) {
    BitWriter w;
    w.putCode(motionCodeWord(dx));
    w.putCode(motionCodeWord(dy));
    w.put(0xFFFFFFFF, 32);
    ReaderOver r(w.data());
    return decodeMotionVector(r.reader, core(), column, row, block);
  }
};

TEST_F(NubraMotionVectorPrediction, FirstMacroblocksPredictFromTheLeftOnly) {
  ASSERT_EQ(decode(3, -2, 0, 0, -1), 1);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(mv(0, 0, b).x, 3);
  ASSERT_EQ(decode(1, 1, 1, 0, -1), 1);
  EXPECT_EQ(mv(1, 0, 0).x, 4);
  EXPECT_EQ(mv(1, 0, 0).y, -1);
  // A left neighbour of an earlier packet is not a candidate.
  core().mbTypeMap.at(1, 0) = -2;
  EXPECT_EQ(predictMotionVector(core(), 2, 0, 0).x, 0);
}

TEST_F(NubraMotionVectorPrediction, MedianAndAvailability) {
  // Macroblock (1, 1), block 0: left (0, 1) block 1, above (1, 0) block 2, above-right (2, 0) block 2.
  mv(0, 1, 1) = {10, -4};
  mv(1, 0, 2) = {2, 8};
  mv(2, 0, 2) = {6, 0};
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).x, 6);
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).y, 0);
  core().mbTypeMap.at(2, 0) = -2;  // one unavailable counts as zero
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).x, 2);
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).y, 0);
  core().mbTypeMap.at(1, 0) = -2;  // two unavailable: the third is the predictor
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).x, 10);
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).y, -4);
  core().mbTypeMap.at(0, 1) = -2;  // all three: zero
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).x, 0);
  // Block 3 only has candidates inside its own macroblock.
  mv(1, 1, 0) = {1, 1};
  mv(1, 1, 1) = {5, 5};
  mv(1, 1, 2) = {3, 9};
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 3).x, 3);
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 3).y, 5);
}

TEST_F(NubraMotionVectorPrediction, RightEdgeUsesTheZeroBorder) {
  mv(2, 1, 1) = {8, 8};
  mv(3, 0, 2) = {4, 4};
  const MotionVector p = predictMotionVector(core(), 3, 1, 0);
  EXPECT_EQ(p.x, 4);  // median(8, 4, 0)
  EXPECT_EQ(p.y, 4);
}

// A vector difference as the stream codes it for f_code: the motion code and its f_code - 1 residual bits.
void putDifference(BitWriter& w, int difference, int fcode) {
  const int f = 1 << (fcode - 1);
  if (difference == 0) {
    w.putCode(motionCodeWord(0));
    return;
  }
  const int magnitude = difference < 0 ? -difference : difference;
  const int code = (magnitude - 1) / f + 1;
  w.putCode(motionCodeWord(difference < 0 ? -code : code));
  if (fcode > 1) w.put(std::uint32_t((magnitude - 1) % f), fcode - 1);
}

// A vector is refused only outside the range of its f_code (-32f .. 32f - 1 after the wrap), whatever its length:
// every difference a stream can code wraps into that range, so only a predictor beyond it leaves it. Progressive
// vectors and the frame vectors of interlaced VOPs alike; a refused vector leaves the stored vectors as they were.
TEST_F(NubraMotionVectorPrediction, RangeOfTheFcode) {
  struct Case {
    int fcode;
    MotionVector predictor;  // the left neighbour's vector
    int dx, dy;
    bool accepted;
    MotionVector stored;
  };
  const Case cases[] = {
      {7, {0, 0}, 1025, 0, true, {1025, 0}},
      {7, {0, 0}, 56, -1056, true, {56, -1056}},
      {7, {0, 0}, 0, -2040, true, {0, -2040}},
      {7, {0, 0}, 2048, -2048, true, {-2048, -2048}},  // the largest difference wraps to the low end
      {7, {6143, -6144}, 0, 0, true, {2047, -2048}},   // a far predictor still wraps into the range
      {7, {6144, 0}, 0, 0, false, {}},
      {7, {0, -6145}, 0, 0, false, {}},
      {1, {95, -96}, 0, 0, true, {31, -32}},
      {1, {96, 0}, 0, 0, false, {}},
      {1, {0, -97}, 0, 0, false, {}},
      {1, {0, 0}, 32, -32, true, {-32, -32}},
  };
  for (int interlaced = 0; interlaced < 2; ++interlaced) {
    core().vol.interlaced = interlaced;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "interlaced " << interlaced << " f_code " << c.fcode << " predictor "
                                        << c.predictor.x << "," << c.predictor.y << " difference " << c.dx << ","
                                        << c.dy);
      core().vopFcodeForward = c.fcode;
      mv(0, 0, 1) = c.predictor;
      for (int e = 0; e < 4; ++e) mv(1, 0, e) = {7, 7};
      BitWriter w;
      putDifference(w, c.dx, c.fcode);
      putDifference(w, c.dy, c.fcode);
      w.put(0xFFFFFFFF, 32);
      ReaderOver r(w.data());
      const int result = interlaced ? decodeFieldMotionVector(r.reader, core(), 1, 0, 0)
                                    : decodeMotionVector(r.reader, core(), 1, 0, -1);
      EXPECT_EQ(result, c.accepted ? 1 : 0);
      const MotionVector expected = c.accepted ? c.stored : MotionVector{7, 7};
      for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(mv(1, 0, e).x, expected.x) << "entry " << e;
        EXPECT_EQ(mv(1, 0, e).y, expected.y) << "entry " << e;
      }
      if (interlaced && c.accepted) {  // the frame vector of a macroblock without field prediction: both fields
        EXPECT_EQ(vectorAt(core(), core().bottomFieldMotionVectors, 1, 0, 0).x, expected.x);
        EXPECT_EQ(vectorAt(core(), core().bottomFieldMotionVectors, 1, 0, 0).y, expected.y);
      }
    }
  }
}

TEST_F(NubraMotionVectorPrediction, InterlacedPredictorAveragesFieldNeighbours) {
  core().vol.interlaced = 1;
  // Left neighbour field-predicted: its two field vectors (3, 4) and (6, 9) average to (5, 7) (odd kept odd).
  core().fieldPredictionMap.at(0, 1) = 1;
  mv(0, 1, 1) = {3, 4};
  vectorAt(core(), core().bottomFieldMotionVectors, 0, 1, 1) = {6, 9};
  mv(1, 0, 2) = {50, 50};
  mv(2, 0, 2) = {100, 100};
  MotionVector p = predictMotionVectorInterlaced(core(), 2, 2, 0, 0);
  EXPECT_EQ(p.x, 50);  // median of (5, 7), (50, 50), (100, 100)
  EXPECT_EQ(p.y, 50);
  // The bottom field reads the bottom-field vectors of the neighbours that are not field-predicted.
  vectorAt(core(), core().bottomFieldMotionVectors, 1, 0, 2) = {-8, -8};
  vectorAt(core(), core().bottomFieldMotionVectors, 2, 0, 2) = {-9, -9};
  p = predictMotionVectorInterlaced(core(), 2, 2, 0, 1);
  EXPECT_EQ(p.x, -8);  // median of (5, 7), (-8, -8), (-9, -9)
  // Row 0, column 0, block 0: zero.
  EXPECT_EQ(predictMotionVectorInterlaced(core(), 1, 1, 0, 0).x, 0);
}

TEST_F(NubraMotionVectorPrediction, EarlierPacketsAreUnavailableInInterlacedVopsToo) {
  // Reference pictures of an interlaced clip with one packet per row decode right only when the row above, an
  // earlier packet, takes no part in the prediction: its candidates count as zero like in progressive VOPs.
  core().vol.interlaced = 1;
  mv(0, 1, 1) = {6, 2};
  mv(1, 0, 2) = {50, 50};
  mv(2, 0, 2) = {100, 100};
  core().mbTypeMap.at(1, 0) = -2;
  core().mbTypeMap.at(2, 0) = -2;
  MotionVector p = predictMotionVectorInterlaced(core(), 2, 2, 0, 0);
  EXPECT_EQ(p.x, 6);  // two unavailable: the third is the predictor
  EXPECT_EQ(p.y, 2);
  core().mbTypeMap.at(2, 0) = 0;
  p = predictMotionVectorInterlaced(core(), 2, 2, 0, 0);
  EXPECT_EQ(p.x, 6);  // median of (6, 2), zero, (100, 100)
  EXPECT_EQ(p.y, 2);
  p = predictMotionVector(core(), 1, 1, 0);
  EXPECT_EQ(p.x, 6);
}

TEST_F(NubraMotionVectorPrediction, ShortHeaderGobRowsPredictFromTheLeft) {
  core().shortVideoHeader = 1;
  core().gobHeaderRow = 1;
  mv(0, 1, 1) = {7, 7};
  mv(1, 0, 2) = {1, 1};
  EXPECT_EQ(predictMotionVector(core(), 1, 1, 0).x, 7);
}

}  // namespace
}  // namespace nubra::recon
