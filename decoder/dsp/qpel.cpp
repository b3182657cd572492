#include "decoder/dsp/qpel.h"

#include "decoder/dsp/x86/qpel_sse2.h"

namespace nubra::dsp {

namespace portable {

template <int Width>
void qpelFetch(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k <= Width; ++k) dst[k] = src[k];
    for (int k = 1; k <= 3; ++k) {
      dst[-k] = dst[k - 1];
      dst[Width + k] = dst[Width + 1 - k];
    }
    src += srcStride;
    dst += dstStride;
  }
}

template <int Width>
void qpelHorizontal(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding) {
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k < Width; ++k) {
      const std::uint8_t* p = src + k;
      dst[k] = qpelFilter(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], rounding);
    }
    src += srcStride;
    dst += dstStride;
  }
}

// The symmetric form: the coefficients (-8, 24, -48, 160) on the row pairs (0, 7), (1, 6), (2, 5), (3, 4).
template <int Width>
void qpelVertical(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding) {
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k < Width; ++k) {
      auto p = [&](int row) { return int{src[row * srcStride + k]}; };
      const int sum8 = -8 * (p(0) + p(7)) + 24 * (p(1) + p(6)) - 48 * (p(2) + p(5)) + 160 * (p(3) + p(4));
      const int v = (sum8 + 128 - rounding) / 256;
      dst[k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    src += srcStride;
    dst += dstStride;
  }
}

}  // namespace portable

void installQpelKernels(QpelKernels& kernels, KernelLevel level) {
  kernels.fetch16 = portable::qpelFetch<16>;
  kernels.fetch8 = portable::qpelFetch<8>;
  kernels.horizontal16 = portable::qpelHorizontal<16>;
  kernels.horizontal8 = portable::qpelHorizontal<8>;
  kernels.vertical16 = portable::qpelVertical<16>;
  kernels.vertical8 = portable::qpelVertical<8>;
#if defined(__SSE2__)
  // The integer-SSE level keeps the vector members of the level below.
  if (level != KernelLevel::Portable) {
    kernels.fetch16 = sse2::qpelFetch16;
    kernels.fetch8 = sse2::qpelFetch8;
    kernels.horizontal16 = sse2::qpelHorizontal16;
    kernels.horizontal8 = sse2::qpelHorizontal8;
    kernels.vertical16 = sse2::qpelVertical16;
    kernels.vertical8 = sse2::qpelVertical8;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
