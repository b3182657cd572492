// The prediction rules of the codec-311 picture layer: the coded-block-pattern prediction of I-pictures, the
// vector predictor with slice boundaries, the wrap of vectors at +-64, the chrominance vector and the clamped
// prediction positions.
#include <gtest/gtest.h>

#include "decoder/c311/coded_block_pattern.h"
#include "decoder/c311/motion_vectors.h"

namespace nubra::c311 {
namespace {

TEST(Nubra311CbpPrediction, LuminanceBitsAgainstTheNeighbours) {
  struct Case {
    const char* what;
    int decoded;
    int al3, a2, a3, l1, l3;
    int final;
  };
  const Case cases[] = {
      {"uncoded neighbours keep block 0 as decoded", 0b100000, 0, 0, 0, 0, 0, 0b100000},
      {"nothing decoded, nothing around", 0, 0, 0, 0, 0, 0, 0},
      {"block 3 alone", 0b000100, 0, 0, 0, 0, 0, 0b000100},
      {"coded neighbourhood predicts every block coded", 0, 1, 1, 1, 1, 1, 0b111100},
      {"a set bit against a coded neighbourhood clears it", 0b100000, 1, 1, 1, 1, 1, 0b011100},
      // f0 = 0 ^ (AL3 == A2 ? L1 : A2) = A2 = 1 when AL3 differs from A2.
      {"top-left differs from top: block 0 follows the top", 0, 0, 1, 0, 0, 0, 0b101000},
      {"chrominance bits pass unchanged", 0b000011, 0, 0, 0, 0, 0, 0b000011},
  };
  for (const Case& c : cases)
    EXPECT_EQ(predictCodedBlockPattern(c.decoded, c.al3, c.a2, c.a3, c.l1, c.l3), c.final) << c.what;
}

TEST(Nubra311CbpPrediction, MapSuppliesNeighboursAndZeroOutsideThePicture) {
  PictureState state;
  setupPictureState(state, 32, 32);
  // (0, 0) sees zeros only: all four blocks coded stay coded.
  state.mbX = 0, state.mbY = 0;
  EXPECT_EQ(predictCodedBlockPattern(state, 0b111100), 0b111100);
  // (1, 0): its left neighbour is fully coded, so a decoded 0 means "as predicted": all coded.
  state.mbX = 1, state.mbY = 0;
  EXPECT_EQ(predictCodedBlockPattern(state, 0), 0b111100);
  // (0, 1): the above neighbour is fully coded; a decoded block-0 bit flips the prediction of block 0.
  state.mbX = 0, state.mbY = 1;
  EXPECT_EQ(predictCodedBlockPattern(state, 0b100000) & 0b100000, 0);
  // Final patterns are stored for the macroblocks that follow.
  EXPECT_EQ(state.cbpMap[static_cast<std::size_t>(state.mapIndex(1, 0))], 0b111100);
}

TEST(Nubra311VectorWrap, SumsBeyondSixtyThreeWrapBy64) {
  const std::pair<int, int> cases[] = {{64, 0},  {-64, 0},   {63, 63}, {-63, -63}, {0, 0},
                                       {95, 31}, {-95, -31}, {1, 1},   {-1, -1},   {100, 36}};
  for (const auto& [sum, wrapped] : cases) EXPECT_EQ(wrapVectorComponent(sum), wrapped) << sum;
}

TEST(Nubra311VectorWrap, PredictorFromTheNeighbours) {
  PictureState state;
  setupPictureState(state, 64, 64);  // 4 x 4 macroblocks
  auto set = [&](int x, int y, int vx, int vy) {
    state.vectors[static_cast<std::size_t>(y * 4 + x)] = {static_cast<int16_t>(vx), static_cast<int16_t>(vy)};
  };
  set(0, 0, 5, -5);
  set(1, 0, 7, 1);
  set(2, 0, -3, 9);
  set(3, 0, 11, 2);
  set(0, 1, 2, 2);
  set(0, 2, -4, 6);
  struct Case {
    const char* what;
    int x, y, sliceCode;
    int px, py;
  };
  const Case cases[] = {
      {"first macroblock", 0, 0, 0, 0, 0},
      {"row 0: the left vector", 2, 0, 0, 7, 1},
      {"median of left, above, above-right", 1, 1, 0, 2, 2},
      {"column 0: left counts as zero", 0, 1, 0, 5, 0},
      {"last column: above-right counts as zero", 3, 1, 0, 0, 0},
      {"slice boundary row: the left vector", 1, 2, 24, -4, 6},
      {"slice boundary row, column 0: zero", 0, 2, 24, 0, 0},
      {"other slice codes start no slice", 1, 2, 23, 0, 0},
  };
  for (const Case& c : cases) {
    state.sliceCode = c.sliceCode;
    const Vector311 p = predictMotionVector(state, c.x, c.y);
    EXPECT_EQ(p.x, c.px) << c.what;
    EXPECT_EQ(p.y, c.py) << c.what;
  }
}

TEST(Nubra311VectorWrap, SliceBoundaryRowsOnlyForSliceCode24) {
  EXPECT_TRUE(isSliceBoundaryRow(24, 4, 8));
  EXPECT_FALSE(isSliceBoundaryRow(24, 3, 8));
  EXPECT_FALSE(isSliceBoundaryRow(24, 7, 8));
  EXPECT_TRUE(isSliceBoundaryRow(24, 7, 15));
  EXPECT_TRUE(isSliceBoundaryRow(24, 14, 15));
  EXPECT_FALSE(isSliceBoundaryRow(23, 4, 8));
  EXPECT_FALSE(isSliceBoundaryRow(24, 0, 1));
}

TEST(Nubra311VectorWrap, ChromaVectorsAndClampedPositions) {
  const std::pair<int, int> chroma[] = {{0, 0}, {4, 2},   {-4, -2}, {1, 1},   {2, 1},   {3, 1},   {5, 3},
                                        {6, 3}, {-1, -1}, {-2, -1}, {-3, -1}, {-6, -3}, {63, 31}, {-63, -31}};
  for (const auto& [v, c] : chroma) EXPECT_EQ(chromaVectorComponent(v), c) << v;

  // A 320 x 240 picture: the bottom-right macroblock with a vector 15 samples outside is clamped to the border.
  const PredictionPositions p = predictionPositions({30, 30}, 19, 14, 320, 240);
  EXPECT_EQ(p.lumaX, 638);
  EXPECT_EQ(p.lumaY, 478);
  EXPECT_EQ(p.chromaX, 318);
  EXPECT_EQ(p.chromaY, 238);
  const PredictionPositions q = predictionPositions({-63, -63}, 0, 0, 320, 240);
  EXPECT_EQ(q.lumaX, -30);
  EXPECT_EQ(q.lumaY, -30);
  EXPECT_EQ(q.chromaX, -15);
  EXPECT_EQ(q.chromaY, -15);
}

}  // namespace
}  // namespace nubra::c311
