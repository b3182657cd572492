// Kernel family: half-pel block kernels. Each copies a block of samples from a source plane, or interpolates it
// at a horizontal, vertical or diagonal half-sample position, into a destination:
//   copy        s(x, y)
//   horizontal  (s(x, y) + s(x+1, y) + 1 - r) >> 1
//   vertical    (s(x, y) + s(x, y+1) + 1 - r) >> 1
//   diagonal    (s(x, y) + s(x+1, y) + s(x, y+1) + s(x+1, y+1) + 2 - r) >> 2
// with r the rounding type of the picture (0 rounding members, 1 no-rounding members). Horizontal kernels read
// one column more than the block, vertical ones one row more, diagonal ones both; copies read exactly the block.
// Field prediction calls the 16x8 and 8x4 shapes with doubled strides. Source and destination need no alignment.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

using HalfPelFn = void (*)(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride);

// Index of a kernel within a set: bit 0 the horizontal half, bit 1 the vertical half of the vector.
enum HalfPelPosition { kHalfPelCopy = 0, kHalfPelHorizontal = 1, kHalfPelVertical = 2, kHalfPelDiagonal = 3 };

struct HalfPelKernels {
  // [rounding type][position]; the copy members are the same for both rounding types.
  HalfPelFn block16x16[2][4] = {};
  HalfPelFn block8x8[2][4] = {};
  // Field shapes: portable members at every level.
  HalfPelFn block16x8[2][4] = {};
  HalfPelFn block8x4[2][4] = {};
  // The copy of a not-coded 16x16 macroblock (same result as the 16x16 copy).
  HalfPelFn copyNotCoded16x16 = nullptr;
  // [position]: the rounding members' prediction p averaged into the destination, dst = (dst + p + 1) >> 1. A
  // bidirectional prediction writes its first direction and averages the second in, with no buffers between.
  HalfPelFn average16x16[4] = {};
  HalfPelFn average8x8[4] = {};
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installHalfPelKernels(HalfPelKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
