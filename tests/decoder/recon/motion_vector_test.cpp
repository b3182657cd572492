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

void putCode(BitWriter& w, const std::string& code) {
  for (char c : code) w.putBit(c == '1');
}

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
    putCode(w, row.code);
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
    putCode(w, motionCodeWord(c.code));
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

class NubraMotionVectorPrediction : public ::testing::Test {
 protected:
  DecoderFixture fixture{64, 48};  // 4 x 3 macroblocks
  DecoderCore& core() { return fixture.core(); }
  MotionVector& mv(int x, int y, int entry) { return vectorAt(core(), core().motionVectors, x, y, entry); }

  // Decodes one vector of the given differences (f_code 1).
  int decode(int dx, int dy, int column, int row, int block) {
    BitWriter w;
    putCode(w, motionCodeWord(dx));
    putCode(w, motionCodeWord(dy));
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

TEST_F(NubraMotionVectorPrediction, RangeChecks) {
  core().vopFcodeForward = 7;
  // 1025 half samples: rejected in a progressive VOP (1 + 16 * 64 from a zero predictor).
  BitWriter w;
  putCode(w, motionCodeWord(17));
  w.put(0, 6);
  putCode(w, motionCodeWord(0));
  w.put(0xFFFFFFFF, 32);
  ReaderOver r(w.data());
  EXPECT_EQ(decodeMotionVector(r.reader, core(), 0, 0, -1), 0);

  // Interlaced: 2046 accepted horizontally; -2040 vertically is rejected.
  core().vol.interlaced = 1;
  auto field = [&](int codeX, std::uint32_t resX, int codeY, std::uint32_t resY) {
    BitWriter f;
    putCode(f, motionCodeWord(codeX));
    if (codeX != 0) f.put(resX, 6);
    putCode(f, motionCodeWord(codeY));
    if (codeY != 0) f.put(resY, 6);
    f.put(0xFFFFFFFF, 32);
    ReaderOver fr(f.data());
    return decodeFieldMotionVector(fr.reader, core(), 1, 1, 0);
  };
  EXPECT_EQ(field(32, 61, 0, 0), 1);  // 31 * 64 + 61 + 1 = 2046
  EXPECT_EQ(vectorAt(core(), core().motionVectors, 1, 1, 0).x, 2046);
  EXPECT_EQ(vectorAt(core(), core().bottomFieldMotionVectors, 1, 1, 0).x, 2046);
  EXPECT_EQ(field(0, 0, -32, 55), 0);  // -(31 * 64 + 55 + 1) = -2040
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
