#include "decoder/dsp/qpel.h"

#include "decoder/dsp/x86/qpel_sse2.h"

namespace nubra::dsp {

namespace portable {

void qpelHorizontalRow(const std::uint8_t* src, int rounding, std::uint8_t* dst) {
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t* p = src + k;
    dst[k] = qpelFilter(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], rounding);
  }
}

// The symmetric form: the coefficients (-8, 24, -48, 160) on the row pairs (0, 7), (1, 6), (2, 5), (3, 4).
void qpelVerticalRow(const std::uint8_t* src, int rounding, int srcStride, std::uint8_t* dst) {
  for (int k = 0; k < 8; ++k) {
    auto p = [&](int row) { return int{src[row * srcStride + k]}; };
    const int sum8 = -8 * (p(0) + p(7)) + 24 * (p(1) + p(6)) - 48 * (p(2) + p(5)) + 160 * (p(3) + p(4));
    const int v = (sum8 + 128 - rounding) / 256;
    dst[k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

}  // namespace portable

void installQpelKernels(QpelKernels& kernels, KernelLevel level) {
  kernels.horizontalRow = portable::qpelHorizontalRow;
  kernels.verticalRow = portable::qpelVerticalRow;
#if defined(__SSE2__)
  // The integer-SSE level keeps the vector members of the level below.
  if (level != KernelLevel::Portable) {
    kernels.horizontalRow = sse2::qpelHorizontalRow;
    kernels.verticalRow = sse2::qpelVerticalRow;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
