// Kernel family: the two filter passes of quarter-pel interpolation over a block of 16 or 8 columns and a given
// number of rows. Each output is a half-sample value from eight samples p[-3..4] with the 8-tap filter
// (-1, 3, -6, 20, 20, -6, 3, -1):
//   S = -p[-3] + 3 p[-2] - 6 p[-1] + 20 p[0] + 20 p[1] - 6 p[2] + 3 p[3] - p[4]
//   value = clip((8 S + 128 - r) / 256, 0, 255), division truncating toward zero, r the rounding type.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// Horizontal pass: output k of a row is the value between src[k + 3] and src[k + 4] of that row; reads columns
// 0..width + 6 of each row. Vertical pass: output (k, j) is the value between rows j + 3 and j + 4 of column k;
// reads rows 0..rows + 6 of columns 0..width - 1. Neither reads or writes anything else.
using QpelPassFn = void (*)(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows,
                            int rounding);

// Fetch of a block's rows for the passes: copies `rows` rows of width + 1 samples from src to dst, which addresses
// column 0 of its first row, and extends each destination row by three samples mirrored at the row's own edges:
// column -k takes column k - 1 and column width + k takes column width + 1 - k (k = 1..3). Reads exactly the
// width + 1 samples of each source row and writes exactly columns -3..width + 3 of each destination row.
using QpelFetchFn = void (*)(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows);

struct QpelKernels {
  QpelFetchFn fetch16 = nullptr;
  QpelFetchFn fetch8 = nullptr;
  QpelPassFn horizontal16 = nullptr;
  QpelPassFn horizontal8 = nullptr;
  QpelPassFn vertical16 = nullptr;
  QpelPassFn vertical8 = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installQpelKernels(QpelKernels& kernels, KernelLevel level);

// The filter for one position from its eight samples p[-3..4] given as p0..p7; the portable definition shared by
// the kernels and their tests.
inline std::uint8_t qpelFilter(int p0, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int rounding) {
  const int s = -p0 + 3 * p1 - 6 * p2 + 20 * p3 + 20 * p4 - 6 * p5 + 3 * p6 - p7;
  const int v = (8 * s + 128 - rounding) / 256;
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace nubra::dsp
