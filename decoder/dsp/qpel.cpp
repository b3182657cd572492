#include "decoder/dsp/qpel.h"

#include "decoder/dsp/x86/qpel_sse2.h"

namespace nubra::dsp {

namespace portable {

// Row by row: each fetched row is mirrored at its own ends and turned into the values the vertical step filters
// (P, H or Q by fx; P shifted by [fx = 3] and H both in the old composition at an odd horizontal quarter), the
// rows of those planes are mirrored above and below, and the vertical filter and the last average run over them.
template <int Width, bool Average>
void qpelBlock(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
               int rounding, int oldComposition) {
  constexpr int kMaxRows = 16;
  const int dx = fx == 3 ? 1 : 0, dy = fy == 3 ? 1 : 0;
  auto average = [rounding](int a, int b) { return (a + b + 1 - rounding) >> 1; };
  const bool twoPlanes = oldComposition && (fx & 1) && fy != 0;
  // Plane rows -3..rows + 3 at index row + 3.
  int plane[kMaxRows + 7][Width], second[kMaxRows + 7][Width];
  const int fetched = fy == 0 ? rows : rows + 1;
  for (int j = 0; j < fetched; ++j) {
    int e[Width + 7];  // columns -3..Width + 3
    for (int k = 0; k <= Width; ++k) e[k + 3] = src[j * srcStride + k];
    for (int k = 1; k <= 3; ++k) {
      e[3 - k] = e[3 + k - 1];
      e[Width + 3 + k] = e[Width + 3 + 1 - k];
    }
    for (int i = 0; i < Width; ++i) {
      const int p = e[i + 3 + dx];
      if (fx == 0) {
        plane[j + 3][i] = p;
        continue;
      }
      const int h = qpelFilter(e[i], e[i + 1], e[i + 2], e[i + 3], e[i + 4], e[i + 5], e[i + 6], e[i + 7], rounding);
      if (twoPlanes) {
        plane[j + 3][i] = p;
        second[j + 3][i] = h;
      } else {
        plane[j + 3][i] = fx == 2 ? h : average(p, h);
      }
    }
  }
  auto store = [&](int j, int i, int v) {
    std::uint8_t& d = dst[j * dstStride + i];
    d = static_cast<std::uint8_t>(Average ? (d + v + 1) >> 1 : v);
  };
  if (fy == 0) {
    for (int j = 0; j < rows; ++j) {
      for (int i = 0; i < Width; ++i) store(j, i, plane[j + 3][i]);
    }
    return;
  }
  auto mirror = [rows](int (*q)[Width]) {
    for (int k = 1; k <= 3; ++k) {
      for (int i = 0; i < Width; ++i) {
        q[3 - k][i] = q[3 + k - 1][i];
        q[rows + 3 + k][i] = q[rows + 3 + 1 - k][i];
      }
    }
  };
  auto vertical = [rounding](int (*q)[Width], int j, int i) {
    return int{qpelFilter(q[j][i], q[j + 1][i], q[j + 2][i], q[j + 3][i], q[j + 4][i], q[j + 5][i], q[j + 6][i],
                          q[j + 7][i], rounding)};
  };
  mirror(plane);
  if (twoPlanes) mirror(second);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < Width; ++i) {
      const int v = vertical(plane, j, i);
      if (!twoPlanes) {
        store(j, i, fy == 2 ? v : average(plane[j + 3 + dy][i], v));
        continue;
      }
      const int c = vertical(second, j, i);
      store(j, i,
            fy == 2 ? average(v, c) : (plane[j + 3 + dy][i] + second[j + 3 + dy][i] + v + c + 2 - rounding) >> 2);
    }
  }
}

}  // namespace portable

void installQpelKernels(QpelKernels& kernels, KernelLevel level) {
  kernels.block16 = portable::qpelBlock<16, false>;
  kernels.block8 = portable::qpelBlock<8, false>;
  kernels.average16 = portable::qpelBlock<16, true>;
  kernels.average8 = portable::qpelBlock<8, true>;
#if defined(__SSE2__)
  // The integer-SSE level keeps the vector members of the level below.
  if (level != KernelLevel::Portable) {
    kernels.block16 = sse2::qpelBlock16;
    kernels.block8 = sse2::qpelBlock8;
    kernels.average16 = sse2::qpelAverage16;
    kernels.average8 = sse2::qpelAverage8;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
