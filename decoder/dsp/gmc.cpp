/*
 * Predicts blocks under global motion in plain C++ and selects between these kernels and their
 * SSE2 counterparts. The two warps get a position for each output sample from the helpers in
 * gmc.h, split it into a clamped integer part and a fraction, and blend four reference samples
 * through interpolate. The 8x8 bilinear kernel applies one fraction to the whole block instead.
 * The kernels keep no state, but the table's pointers start out null, so installGmcKernels has to
 * run before any of them is called.
 */
#include "decoder/dsp/gmc.h"

#include <algorithm>

#include "decoder/dsp/x86/gmc_sse2.h"

namespace nubra::dsp {

namespace portable {

namespace {

// The four weights sum to s * s, which the shift divides out. With accuracy 1, s is 4, and
// fractions 1 and 2 give weights 6, 2, 6, 2, a rounding term of 8 - rounding and a shift of 4. All
// four samples are read even at fraction 0.
int interpolate(const std::uint8_t* ref, int stride, int xi, int yi, int fx, int fy, int s, int accuracy,
                int rounding) {
  const std::uint8_t* p = ref + yi * stride + xi;
  const int top = p[0] * (s - fx) + p[1] * fx;
  const int bottom = p[stride] * (s - fx) + p[stride + 1] * fx;
  return (top * (s - fy) + bottom * fy + s * s / 2 - rounding) >> (2 * (accuracy + 1));
}

}  // namespace

void gmcLumaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                 const GmcLumaWarp& w, int accuracy, int rounding, int width, int height) {
  const int s = 1 << (accuracy + 1);
  for (int row = 0; row < 16; ++row) {
    const auto j = static_cast<std::int16_t>(y0 + row);
    for (int col = 0; col < 16; ++col) {
      const auto i = static_cast<std::int16_t>(x0 + col);
      const std::int16_t X = gmcLumaPosition(w.a, w.b, w.roundX, w.offsetX, w.shift, i, j);
      const std::int16_t Y = gmcLumaPosition(w.c, w.d, w.roundY, w.offsetY, w.shift, i, j);
      // The shift floors, so it pairs with the masked fraction for negative positions too: at s =
      // 4, X = -3 gives sample -1 and fraction 1, which is -0.75. Clamping changes the integer
      // part only.
      const int xi = std::min(std::max(X >> (accuracy + 1), -16), width - 1);
      const int yi = std::min(std::max(Y >> (accuracy + 1), -16), height - 1);
      dst[(y0 + row) * dstStride + x0 + col] = static_cast<std::uint8_t>(
          interpolate(ref, refStride, xi, yi, X & (s - 1), Y & (s - 1), s, accuracy, rounding));
    }
  }
}

void gmcChromaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                   const GmcChromaWarp& w, int accuracy, int rounding, int width, int height) {
  const int s = 1 << (accuracy + 1);
  for (int row = 0; row < 8; ++row) {
    const std::int32_t jPrime = 4 * static_cast<std::int16_t>(y0 + row) + 1;
    for (int col = 0; col < 8; ++col) {
      const std::int32_t iPrime = 4 * static_cast<std::int16_t>(x0 + col) + 1;
      const std::int16_t X = gmcChromaPosition(w.a, w.b, w.addX, w.shift, iPrime, jPrime);
      const std::int16_t Y = gmcChromaPosition(w.c, w.d, w.addY, w.shift, iPrime, jPrime);
      const int xi = std::min(std::max(X >> (accuracy + 1), -8), width - 1);
      const int yi = std::min(std::max(Y >> (accuracy + 1), -8), height - 1);
      const int v = interpolate(ref, refStride, xi, yi, X & (s - 1), Y & (s - 1), s, accuracy, rounding);
      dst[(y0 + row) * dstStride + x0 + col] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// No clamping happens here: src must already point at the integer position, with 9x9 samples
// readable.
void gmcBilinear(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride, int fx, int fy,
                 int rounding) {
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const std::uint8_t* p = src + row * srcStride + col;
      const int top = p[0] * (16 - fx) + p[1] * fx;
      const int bottom = p[srcStride] * (16 - fx) + p[srcStride + 1] * fx;
      dst[row * dstStride + col] = static_cast<std::uint8_t>((top * (16 - fy) + bottom * fy + 128 - rounding) >> 8);
    }
  }
}

}  // namespace portable

// Portable members go in first so that no role stays null whatever the level or build.
void installGmcKernels(GmcKernels& kernels, KernelLevel level) {
  kernels.lumaWarp = portable::gmcLumaWarp;
  kernels.bilinear = portable::gmcBilinear;
  kernels.chromaWarp = portable::gmcChromaWarp;
#if defined(__SSE2__)
  // One vector member per role serves both vector levels: the integer-SSE additions (16-bit minimum and maximum)
  // are part of SSE2.
  if (level != KernelLevel::Portable) {
    kernels.lumaWarp = sse2::gmcLumaWarp;
    kernels.bilinear = sse2::gmcBilinear;
    kernels.chromaWarp = sse2::gmcChromaWarp;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
