/*
 * Predicts a vector from neighbours in state.vectors and turns the final vector into reference
 * positions. The picture loop fills state.vectors in raster order, so the left and upper entries
 * must be final before a macroblock asks for its predictor.
 */
#include "decoder/c311/motion_vectors.h"

#include <algorithm>

namespace nubra::c311 {

namespace {

int median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

bool isSliceBoundaryRow(int sliceCode, int row, int mbHeight) {
  if (sliceCode != 24 || row == 0) return false;
  return row == mbHeight / 2 || (mbHeight % 2 == 1 && row == mbHeight - 1);
}

Vector311 predictMotionVector(const PictureState& state, int mbX, int mbY) {
  const auto at = [&](int x, int y) { return state.vectors[static_cast<std::size_t>(y * state.mbWidth + x)]; };
  const Vector311 zero{0, 0};
  if (mbX == 0 && mbY == 0) return zero;
  const Vector311 left = mbX > 0 ? at(mbX - 1, mbY) : zero;
  if (mbY == 0 || isSliceBoundaryRow(state.sliceCode, mbY, state.mbHeight)) return left;
  const Vector311 above = at(mbX, mbY - 1);
  const Vector311 aboveRight = mbX + 1 < state.mbWidth ? at(mbX + 1, mbY - 1) : zero;
  return {static_cast<int16_t>(median(left.x, above.x, aboveRight.x)),
          static_cast<int16_t>(median(left.y, above.y, aboveRight.y))};
}

int wrapVectorComponent(int sum) {
  // One step is enough while predictor and difference both lie in -63..63: 126 becomes 62, -64
  // becomes 0.
  if (sum < -63) return sum + 64;
  if (sum > 63) return sum - 64;
  return sum;
}

int chromaVectorComponent(int v) {
  // Anything but a multiple of 4 lands on an odd, half-sample position: 4 gives 2, but 5, 6 and 7
  // all give 3, and -5 gives -3.
  if (v % 4 == 0) return v / 2;
  return v > 0 ? (v | 2) >> 1 : -((-v | 2) >> 1);
}

PredictionPositions predictionPositions(Vector311 v, int column, int row, int width, int height) {
  PredictionPositions p{};
  p.lumaX = std::clamp(v.x + 32 * column, -30, std::max(-30, 2 * width - 2));
  p.lumaY = std::clamp(v.y + 32 * row, -30, std::max(-30, 2 * height - 2));
  p.chromaX = std::clamp(chromaVectorComponent(v.x) + 16 * column, -15, std::max(-15, width - 2));
  p.chromaY = std::clamp(chromaVectorComponent(v.y) + 16 * row, -15, std::max(-15, height - 2));
  return p;
}

}  // namespace nubra::c311
