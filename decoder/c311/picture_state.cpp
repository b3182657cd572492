/*
 * Sizes and initialises the maps and prediction planes for a picture size, and derives DC values
 * from the quantiser. The bordered arrays have one extra row above and one extra column on the
 * left, so neighbour lookups at -1 stay inside them.
 */
#include "decoder/c311/picture_state.h"

#include <algorithm>

#include "decoder/tables/mpeg4_tables.h"

namespace nubra::c311 {

namespace {

void setupPlane(PredictionPlane& plane, int blocksX, int blocksY) {
  // Only the left has a border column: index (blocksX, by) is the same entry as (-1, by + 1).
  plane.stride = blocksX + 1;
  const auto blocks = static_cast<std::size_t>(plane.stride) * static_cast<std::size_t>(blocksY + 1);
  plane.dc.assign(blocks, 1024);
  plane.acTop.assign(blocks * 7, 0);
  plane.acLeft.assign(blocks * 7, 0);
}

}  // namespace

int dcScalerOf(int quantiser, bool luminance) {
  const auto& scalers = tables::dcScalers();
  const int q = std::clamp(quantiser, 1, 31);
  return luminance ? scalers.luma[static_cast<std::size_t>(q)] : scalers.chroma[static_cast<std::size_t>(q)];
}

int32_t dcResetValue(int quantiser, bool luminance) {
  const int s = dcScalerOf(quantiser, luminance);
  // Rounds 1024 / s to the nearest integer: s = 8 gives 128, s = 9 gives 1028 / 9 = 114.
  return (s / 2 + 1024) / s;
}

void setupPictureState(PictureState& state, int width, int height) {
  // Also clears the tree pointers and the rounding toggle, so a header must be parsed before the
  // next picture is decoded.
  state = PictureState{};
  state.width = width;
  state.height = height;
  // Partial macroblocks count as whole ones: a width of 180 gives 12.
  state.mbWidth = (width + 15) / 16;
  state.mbHeight = (height + 15) / 16;
  const auto mapSize = static_cast<std::size_t>(state.mbWidth + 1) * static_cast<std::size_t>(state.mbHeight + 1);
  state.cbpMap.assign(mapSize, 0);
  // The loop below overwrites the inner entries, leaving this value in the border only.
  state.mbTypeMap.assign(mapSize, kMbUnavailable);
  for (int y = 0; y < state.mbHeight; ++y)
    for (int x = 0; x < state.mbWidth; ++x)
      state.mbTypeMap[static_cast<std::size_t>(state.mapIndex(x, y))] = kMbSkipped;
  // This map has no border, so its readers must check the picture edges themselves.
  state.vectors.assign(static_cast<std::size_t>(state.mbWidth) * static_cast<std::size_t>(state.mbHeight),
                       Vector311{0, 0});
  setupPlane(state.luma, 2 * state.mbWidth, 2 * state.mbHeight);
  setupPlane(state.chroma[0], state.mbWidth, state.mbHeight);
  setupPlane(state.chroma[1], state.mbWidth, state.mbHeight);
  // One flag per 16-sample segment of each edge, sized from the picture itself (pictures up to 2048 x 2048).
  state.edgeDone.top.assign(static_cast<std::size_t>(state.mbWidth), 0);
  state.edgeDone.bottom.assign(static_cast<std::size_t>(state.mbWidth), 0);
  state.edgeDone.left.assign(static_cast<std::size_t>(state.mbHeight), 0);
  state.edgeDone.right.assign(static_cast<std::size_t>(state.mbHeight), 0);
  std::fill(std::begin(state.edgeDone.corners), std::end(state.edgeDone.corners), uint8_t{0});
}

}  // namespace nubra::c311
