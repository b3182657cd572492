// Kernel family: the post-processing filters that work on the picture about to be output: deblocking, deringing,
// logo blend and noise. Every role has a portable member; the vector members (SSE2) of deblocking, logo and noise
// give the portable bytes, while deringing keeps two algorithms: the integer-SSE level smooths by block range
// and measures no activity.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// The three planes of a picture, each pointing at the visible top-left sample; chroma strides are half the luma
// stride.
struct PlanePointers {
  uint8_t* y = nullptr;
  uint8_t* u = nullptr;
  uint8_t* v = nullptr;
};

// Mask bits of the post-processing mask.
inline constexpr uint32_t kDeblockLumaVertical = 1;
inline constexpr uint32_t kDeblockLumaHorizontal = 2;
inline constexpr uint32_t kDeblockChromaVertical = 4;
inline constexpr uint32_t kDeblockChromaHorizontal = 8;
inline constexpr uint32_t kDeringLuma = 16;
inline constexpr uint32_t kDeringChroma = 32;

// Copies macroblock (mbx, mby) from source to destination four lines at a time and filters, in the destination,
// the edges it owns: its left edge, its internal edges and its top edge (the latter once the lines below it are
// in place). Edges on the picture's left and top border are never filtered. The result depends on raster order:
// the filter changes up to four columns of the left and four rows of the upper neighbour. QP is
// qMap[mby × mapStride + mbx]; T1 is the equality threshold, TV and TH the flatness counts of vertical and
// horizontal edges. Returns 0.
using DeblockMacroblockFn = int (*)(const PlanePointers& src, int srcStride, const PlanePointers& dst, int dstStride,
                                    const int8_t* qMap, int mapStride, uint32_t mask, int mbx, int mby, uint8_t t1,
                                    uint8_t tv, uint8_t th);

// Activity of every 8×8 block of the three planes and the luma deringing flags of this and the previous picture.
struct DeringMaps {
  int lumaBlocksPerRow = 0;    // (W + 7) / 8
  int lumaBlockRows = 0;       // (H + 7) / 8
  int chromaBlocksPerRow = 0;  // (W / 2 + 7) / 8
  std::vector<uint32_t> lumaActivity;
  std::vector<uint32_t> uActivity;
  std::vector<uint32_t> vActivity;
  std::vector<uint8_t> currentFlags;
  std::vector<uint8_t> previousFlags;
};
// Sizes and zeroes the maps for a picture of width × height luma samples.
void initDeringMaps(DeringMaps& maps, int width, int height);
// Hands this picture's flags on to the next picture (called after every decoded picture).
void exchangeDeringFlags(DeringMaps& maps);

struct BlockVector {
  int16_t x = 0;
  int16_t y = 0;
};

// Measures block (bx, by) of plane 0 (Y), 1 (U) or 2 (V) and stores the activity in the plane's map; qp is unused.
using BlockActivityFn = void (*)(DeringMaps& maps, const uint8_t* plane, int planeWidth, int planeHeight, int stride,
                                 int qp, int bx, int by, int planeNumber);
// Decides and smooths block (bx, by) in place; `apply` 0 only updates the flags. The block must not touch the
// plane's outer 8 samples (callers smooth interior macroblocks only).
using DeringBlockFn = void (*)(DeringMaps& maps, uint8_t* plane, int planeWidth, int planeHeight, int stride, int qp,
                               int bx, int by, int planeNumber, int intra, BlockVector vector, int apply);

// Adds the logo to luma: d becomes min(255, d + floor(L × alpha / 255)), alpha 0..255.
using LogoBlend16Fn = void (*)(uint8_t* dst, int dstStride, const uint8_t* bitmap, int bitmapStride, int alpha);
using LogoBlendRectFn = void (*)(uint8_t* dst, int dstStride, const uint8_t* bitmap, int width, int height, int alpha);

// Grain state of one instance. The sixteen generators' rings are stored side by side: ring byte i of generator g
// is rings[i][g]. The column history holds one value per luma column up to the stride it was set up with.
struct NoiseState {
  int stride = 0;
  int blockWidth = 16;
  int blockHeight = 16;
  int shift = 8;
  alignas(16) std::array<std::array<uint8_t, 16>, 32> rings{};
  std::array<int32_t, 16> positions{};
  bool firstRun = false;
  std::array<uint8_t, 16> rowCarries{};
  std::vector<int8_t> history;
};
// Stores the stride and block size and sizes and clears the column history.
void initNoiseState(NoiseState& state, int stride);
// One step of generator g: its next byte.
uint8_t stepNoiseGenerator(NoiseState& state, int g);
// The built-in pattern: row g seeds generator g.
const std::array<std::array<uint8_t, 32>, 16>& noisePattern();

// Loads the generators for strength 8 − shift (shift 0..7).
using NoiseStrengthFn = void (*)(NoiseState& state, int shift);
// Adds grain to the 16 × 16 luma samples at `luma`, the macroblock at pixel column x (y unused). Macroblocks whose
// columns lie beyond the state's stride are left alone.
using NoiseMacroblockFn = void (*)(NoiseState& state, uint8_t* luma, int x, int y);
// Runs the level's macroblock member over every macroblock in raster order; `luma` is the top-left sample and the
// rows lie state.stride apart.
using NoiseFrameFn = void (*)(NoiseState& state, uint8_t* luma, int mbColumns, int mbRows);

struct PostKernels {
  DeblockMacroblockFn deblockMacroblock = nullptr;
  BlockActivityFn blockActivity = nullptr;
  DeringBlockFn deringBlock = nullptr;
  LogoBlend16Fn logoBlend16 = nullptr;
  LogoBlendRectFn logoBlendRect = nullptr;
  NoiseStrengthFn noiseStrength = nullptr;
  NoiseMacroblockFn noiseMacroblock = nullptr;
  NoiseFrameFn noiseFrame = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installPostKernels(PostKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
