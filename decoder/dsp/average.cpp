/*
 * Averages two or four predictions sample by sample and fills the table through which callers
 * reach those loops. Width and rounding type are template arguments, so the index into a slot pair
 * must equal the rounding type of its instantiation. Installation writes the portable members
 * first, then replaces them where the build and the level allow SSE2. It has to run before a slot
 * is called, because the slots start out null.
 */
#include "decoder/dsp/average.h"

#include "decoder/dsp/x86/average_sse2.h"

namespace nubra::dsp {

namespace portable {

template <int Width, int Rounding>
void averageTwo(const std::uint8_t* a, const std::uint8_t* b, int srcStride, std::uint8_t* dst, int dstStride,
                int rows) {
  for (int y = 0; y < rows; ++y) {
    // Type 0 rounds a half up and type 1 rounds it down: samples 3 and 4 give 4 or 3.
    for (int x = 0; x < Width; ++x) dst[x] = static_cast<std::uint8_t>((a[x] + b[x] + 1 - Rounding) >> 1);
    a += srcStride;
    b += srcStride;
    dst += dstStride;
  }
}

template <int Width, int Rounding>
void averageFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                 int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < Width; ++x) {
      // The sum is formed in int and is at most 1022, so the shifted result fits a byte. Samples
      // 1, 2, 3 and 4 give 3 with type 0 and 2 with type 1.
      dst[x] = static_cast<std::uint8_t>((a[x] + b[x] + c[x] + d[x] + 2 - Rounding) >> 2);
    }
    a += srcStride;
    b += srcStride;
    c += srcStride;
    d += srcStride;
    dst += dstStride;
  }
}

}  // namespace portable

void installAverageKernels(AverageKernels& kernels, KernelLevel level) {
  kernels.two16[0] = portable::averageTwo<16, 0>;
  kernels.two16[1] = portable::averageTwo<16, 1>;
  kernels.two8[0] = portable::averageTwo<8, 0>;
  kernels.two8[1] = portable::averageTwo<8, 1>;
  kernels.four16[0] = portable::averageFour<16, 0>;
  kernels.four16[1] = portable::averageFour<16, 1>;
  kernels.four8[0] = portable::averageFour<8, 0>;
  kernels.four8[1] = portable::averageFour<8, 1>;
#if defined(__SSE2__)
  // Both vector levels use the same members (the byte average is part of SSE2).
  if (level != KernelLevel::Portable) {
    kernels.two16[0] = sse2::averageTwo<16, 0>;
    kernels.two16[1] = sse2::averageTwo<16, 1>;
    kernels.two8[0] = sse2::averageTwo<8, 0>;
    kernels.two8[1] = sse2::averageTwo<8, 1>;
    kernels.four16[0] = sse2::averageFour<16, 0>;
    kernels.four16[1] = sse2::averageFour<16, 1>;
    kernels.four8[0] = sse2::averageFour<8, 0>;
    kernels.four8[1] = sse2::averageFour<8, 1>;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
