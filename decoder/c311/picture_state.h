// The per-instance state of the codec-311 picture layer: the fields of the last picture header, the decoders it
// selected, the macroblock maps and prediction planes of this generation, and the edge flags of the lazy border
// filling. It is made once the picture size is known (setupPictureState) and lives with the decoder instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/c311/code_trees.h"

namespace nubra::c311 {

// The three planes of one picture at their visible origins. Every plane carries a border of 16 (luma) or 8
// (chroma) samples on each side beyond the macroblock-rounded picture area.
struct PlaneSet {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t lumaStride;
  int32_t chromaStride;
};

struct Vector311 {
  int16_t x;
  int16_t y;
};

// Which parts of the reference picture's border are already filled in the picture being decoded: one flag per
// 16-sample segment of each edge (segments counted from the picture origin) and one per corner.
struct EdgeFlags {
  std::vector<uint8_t> top, bottom;  // one per 16 columns
  std::vector<uint8_t> left, right;  // one per 16 rows
  uint8_t corners[4];                // top-left, top-right, bottom-left, bottom-right
};

// DC values (quantised, as the 311 blocks keep them) and AC predictors of one component, bordered by one block
// on the top and the left: block (bx, by) is at index (by + 1) * stride + bx + 1.
struct PredictionPlane {
  int32_t stride = 0;
  std::vector<int32_t> dc;
  std::vector<int32_t> acTop;   // seven per block: coefficients 1..7
  std::vector<int32_t> acLeft;  // seven per block: coefficients 8, 16, ..., 56
  int index(int bx, int by) const { return (by + 1) * stride + bx + 1; }
};

// Macroblock kinds as the map keeps them.
inline constexpr int32_t kMbSkipped = -1;
inline constexpr int32_t kMbUnavailable = -2;
inline constexpr int32_t kMbInter = 0;
inline constexpr int32_t kMbIntra = 3;

struct PictureState {
  // Picture size (visible) and macroblock counts.
  int32_t width = 0, height = 0;
  int32_t mbWidth = 0, mbHeight = 0;

  // Fields of the last picture header.
  int32_t codingType = 0;  // 0 I, 1 P
  int32_t quantiser = 1;
  int32_t roundingType = 0;
  int32_t roundingToggle = 0;  // read at the end of an I-picture; P-pictures then alternate roundingType
  int32_t sliceCode = 0;
  int32_t skipEnabled = 0;
  const CoefTree* interCoef = nullptr;
  const CoefTree* lumaIntraCoef = nullptr;
  const CoefTree* chromaIntraCoef = nullptr;
  const ValueTree* lumaDc = nullptr;
  const ValueTree* chromaDc = nullptr;
  const VectorTree* vectorTree = nullptr;

  // The macroblock being decoded.
  int32_t mbX = 0, mbY = 0;
  int32_t acPredFlag = 0;
  int32_t predictionDirection = 0;  // 1 from the block above, 0 from the block on the left
  int32_t blockDcScaler = 8;

  // Bordered macroblock maps: (x, y) at (y + 1) * (mbWidth + 1) + x + 1.
  std::vector<int16_t> cbpMap;     // final coded-block patterns of the last I-picture
  std::vector<int32_t> mbTypeMap;  // kMbSkipped, kMbInter, kMbIntra; kMbUnavailable in the border
  std::vector<Vector311> vectors;  // one per macroblock, mbWidth x mbHeight
  PredictionPlane luma;            // 2 mbWidth x 2 mbHeight blocks
  PredictionPlane chroma[2];       // mbWidth x mbHeight blocks each
  EdgeFlags edgeDone;

  int mapIndex(int x, int y) const { return (y + 1) * (mbWidth + 1) + x + 1; }
};

// Sizes every map for a picture of width x height (each 1..2048) and resets the state: no picture seen, empty
// coded-block patterns, every macroblock kind "skipped" so that nothing is assumed about the pictures yet.
void setupPictureState(PictureState& state, int width, int height);

// The DC scaler of a quantiser (1..31) for luminance or chrominance blocks.
int dcScalerOf(int quantiser, bool luminance);

// The DC value that stands for "no neighbour" at a quantiser: (s / 2 + 1024) / s with s the DC scaler.
int32_t dcResetValue(int quantiser, bool luminance);

}  // namespace nubra::c311
