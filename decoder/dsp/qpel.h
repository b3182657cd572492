// Kernel family: the two filter passes of quarter-pel interpolation. Each produces 8 half-sample values with the
// 8-tap filter (-1, 3, -6, 20, 20, -6, 3, -1):
//   S = -p[-3] + 3 p[-2] - 6 p[-1] + 20 p[0] + 20 p[1] - 6 p[2] + 3 p[3] - p[4]
//   value = clip((8 S + 128 - r) / 256, 0, 255), division truncating toward zero, r the rounding type.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// Output k is the value between src[k + 3] and src[k + 4]; reads src[0..14].
using QpelHorizontalFn = void (*)(const std::uint8_t* src, int rounding, std::uint8_t* dst);
// Output k is the value between rows 3 and 4 of column k; reads rows 0..7 of columns 0..7.
using QpelVerticalFn = void (*)(const std::uint8_t* src, int rounding, int srcStride, std::uint8_t* dst);

struct QpelKernels {
  QpelHorizontalFn horizontalRow = nullptr;
  QpelVerticalFn verticalRow = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installQpelKernels(QpelKernels& kernels, KernelLevel level);

// The filter for one position from its eight samples p[-3..4] given as p0..p7; the portable definition shared by
// the kernels and the single-column pass of the quarter-pel operation.
inline std::uint8_t qpelFilter(int p0, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int rounding) {
  const int s = -p0 + 3 * p1 - 6 * p2 + 20 * p3 + 20 * p4 - 6 * p5 + 3 * p6 - p7;
  const int v = (8 * s + 128 - rounding) / 256;
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace nubra::dsp
