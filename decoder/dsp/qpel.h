// Kernel family: quarter-pel interpolation of a whole block of 16 or 8 columns. Each filter value is a half-sample
// value from eight samples p[-3..4] with the 8-tap filter
// (-1, 3, -6, 20, 20, -6, 3, -1):
//   S = -p[-3] + 3 p[-2] - 6 p[-1] + 20 p[0] + 20 p[1] - 6 p[2] + 3 p[3] - p[4]
//   value = clip((8 S + 128 - r) / 256, 0, 255), division truncating toward zero, r the rounding type.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// The quarter-sample prediction of a whole block of 16 or 8 columns and `rows` rows (16 or 8) at fraction (fx, fy),
// 0..3 each and not both 0, from src, the block's integer position. With P the block's (w + 1) x (rows + 1) samples
// extended by three samples mirrored at its own edges (column -k takes column k - 1, column w + k column
// w + 1 - k, rows alike), H the horizontal and V the vertical filter values of P, C the vertical values of H,
// Q = avg(P(i + [fx = 3], j), H(i, j)) and QV its vertical values, the output at (i, j) is, by position:
//   (0, 1|3) avg(P(i, j + [fy = 3]), V)    (0, 2) V
//   (1|3, 0) avg(P(i + [fx = 3], j), H)    (2, 0) H
//   (2, 1|3) avg(H(i, j + [fy = 3]), C)    (2, 2) C
//   (1|3, 1|3) avg(Q(i, j + [fy = 3]), QV), or with oldComposition (streams of encoder versions 1 to 502)
//              avg4(P(i + [fx = 3], j + [fy = 3]), H(i, j + [fy = 3]), V(i + [fx = 3], j), C(i, j))
//   (1|3, 2)   QV, or with oldComposition avg(V(i + [fx = 3], j), C(i, j))
// with avg(a, b) = (a + b + 1 - r) >> 1, avg4(a, b, c, d) = (a + b + c + d + 2 - r) >> 2 and every filter value
// clipped to 0..255. Reads exactly those (w + 1) x (rows + 1) samples (w x rows, the block's own rows, at fy = 0),
// and writes only the block.
using QpelBlockFn = void (*)(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows,
                             int fx, int fy, int rounding, int oldComposition);

// The averaging roles store (d + p + 1) >> 1 of each destination sample d and the prediction p above (the second
// direction of a bidirectional prediction).
struct QpelKernels {
  QpelBlockFn block16 = nullptr;
  QpelBlockFn block8 = nullptr;
  QpelBlockFn average16 = nullptr;
  QpelBlockFn average8 = nullptr;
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
