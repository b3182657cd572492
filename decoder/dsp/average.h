// Kernel family: averages of predictions, sample by sample over a block of 16 or 8 columns and a given number of
// rows, with r the rounding type (0 or 1):
//   two   (a + b + 1 - r) >> 1
//   four  (a + b + c + d + 2 - r) >> 2
// The sources share one stride; the destination has its own. Used for the quarter-sample positions and for the
// bidirectional prediction of B macroblocks. Source and destination need no alignment; a member reads and writes
// exactly the block's columns.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

using AverageTwoFn = void (*)(const std::uint8_t* a, const std::uint8_t* b, int srcStride, std::uint8_t* dst,
                              int dstStride, int rows);
using AverageFourFn = void (*)(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                               const std::uint8_t* d, int srcStride, std::uint8_t* dst, int dstStride, int rows);

struct AverageKernels {
  // [rounding type]
  AverageTwoFn two16[2] = {};
  AverageTwoFn two8[2] = {};
  AverageFourFn four16[2] = {};
  AverageFourFn four8[2] = {};
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installAverageKernels(AverageKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
