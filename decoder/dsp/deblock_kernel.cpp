// Deblocking of one macroblock: the default mode and DC offset mode of the standard's deblocking filter, chosen
// per group of lines by a flatness count.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decoder/dsp/post_portable.h"

namespace nubra::dsp::portable {

namespace {

// One line of ten samples s0..s9 across an edge (the edge lies between s4 and s5).
struct Line {
  uint8_t* s0;
  std::ptrdiff_t step;
  uint8_t& operator[](int k) const { return s0[k * step]; }
};

void defaultMode(const Line& s, int qp) {
  const int h = (s[4] - s[5]) / 2;
  if (h == 0) return;
  const int a0 = 2 * (s[3] - s[6]) - 5 * (s[4] - s[5]);
  if (std::abs(a0) >= 8 * qp) return;
  const int a1 = 5 * (s[3] - s[2]) + 2 * (s[1] - s[4]);
  const int a2 = 5 * (s[7] - s[6]) + 2 * (s[5] - s[8]);
  const int t = std::abs(a0) - std::min(std::abs(a1), std::abs(a2));
  if (t <= 0) return;
  const int e = (5 * t + 32) >> 6;
  int d = a0 > 0 ? -e : e;
  d = h > 0 ? std::clamp(d, 0, h) : std::clamp(d, h, 0);
  s[4] = static_cast<uint8_t>(s[4] - d);
  s[5] = static_cast<uint8_t>(s[5] + d);
}

void dcOffsetMode(const Line& s, int qp) {
  int p[18];  // p[m + 4] for m = −4..13
  const int p0 = std::abs(s[0] - s[1]) < qp ? s[0] : s[1];
  const int p9 = std::abs(s[8] - s[9]) < qp ? s[9] : s[8];
  for (int m = -4; m <= 13; ++m) p[m + 4] = m <= 0 ? p0 : m >= 9 ? p9 : s[m];
  int out[9];
  for (int n = 1; n <= 8; ++n) {
    const int* q = p + n + 4;
    out[n] = (q[-4] + q[-3] + 2 * q[-2] + 2 * q[-1] + 4 * q[0] + 2 * q[1] + 2 * q[2] + q[3] + q[4] + 8) >> 4;
  }
  for (int n = 1; n <= 8; ++n) s[n] = static_cast<uint8_t>(out[n]);
}

// A group: `lines` lines starting at `first`, the next line `along` away. For a vertical edge only the first
// line's range decides DC offset mode; for a horizontal edge every line's.
void filterGroup(Line first, std::ptrdiff_t along, int lines, int qp, int t1, int countThreshold, bool verticalEdge) {
  int count = 0;
  for (int l = 0; l < lines; ++l) {
    const Line s{first.s0 + l * along, first.step};
    for (int k = 1; k <= 7; ++k) count += std::abs(s[k] - s[k + 1]) <= t1 ? 1 : 0;
  }
  if (count >= countThreshold) {
    for (int l = 0; l < (verticalEdge ? 1 : lines); ++l) {
      const Line s{first.s0 + l * along, first.step};
      int lo = 255, hi = 0;
      for (int k = 1; k <= 8; ++k) lo = std::min(lo, static_cast<int>(s[k])), hi = std::max(hi, static_cast<int>(s[k]));
      if (verticalEdge ? hi - lo >= 2 * qp : hi - lo > 2 * qp) return;
    }
    for (int l = 0; l < lines; ++l) dcOffsetMode({first.s0 + l * along, first.step}, qp);
    return;
  }
  for (int l = 0; l < lines; ++l) defaultMode({first.s0 + l * along, first.step}, qp);
}

// Vertical edge at column `col` on four rows from `row`.
void verticalEdge(uint8_t* plane, int stride, int col, int row, int qp, int t1, int tv) {
  filterGroup({plane + static_cast<std::ptrdiff_t>(row) * stride + col - 5, 1}, stride, 4, qp, t1, tv, true);
}

// Horizontal edge at row `row` for the eight columns from `col`.
void horizontalEdge(uint8_t* plane, int stride, int col, int row, int qp, int t1, int th) {
  filterGroup({plane + static_cast<std::ptrdiff_t>(row - 5) * stride + col, stride}, 1, 8, qp, t1, th, false);
}

void copyLines(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int col, int row, int width) {
  for (int r = row; r < row + 4; ++r) {
    std::memcpy(dst + static_cast<std::ptrdiff_t>(r) * dstStride + col,
                src + static_cast<std::ptrdiff_t>(r) * srcStride + col, static_cast<std::size_t>(width));
  }
}

}  // namespace

int deblockMacroblock(const PlanePointers& src, int srcStride, const PlanePointers& dst, int dstStride,
                      const int8_t* qMap, int mapStride, uint32_t mask, int mbx, int mby, uint8_t t1, uint8_t tv,
                      uint8_t th) {
  return deblockMacroblockWith(copyLines, horizontalEdge, verticalEdge, src, srcStride, dst, dstStride, qMap, mapStride,
                               mask, mbx, mby, t1, tv, th);
}

}  // namespace nubra::dsp::portable
