// SSE2 prediction averages. Rows of 16 use full 16-byte loads, rows of 8 use 8-byte loads, so that no member reads
// or writes past the block's columns. The rounding two-sample average is the byte-average instruction; the
// truncating one corrects it by the low bit of a ^ b; the four-sample average widens to 16 bits.
#if defined(__SSE2__)

#include "decoder/dsp/x86/average_sse2.h"

#include "decoder/dsp/x86/block_rows_sse2.h"

#include <emmintrin.h>

namespace nubra::dsp::sse2 {

namespace {

// (a + b + c + d + bias) >> 2 of the eight 16-bit sums of one half.
__m128i sumFour(__m128i a, __m128i b, __m128i c, __m128i d, __m128i bias) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_add_epi16(_mm_add_epi16(c, d), bias)), 2);
}

}  // namespace

template <int Width, int Rounding>
void averageTwo(const std::uint8_t* a, const std::uint8_t* b, int srcStride, std::uint8_t* dst, int dstStride,
                int rows) {
  for (int y = 0; y < rows; ++y) {
    const __m128i va = loadRow<Width>(a), vb = loadRow<Width>(b);
    __m128i out = _mm_avg_epu8(va, vb);
    if constexpr (Rounding == 1) out = _mm_sub_epi8(out, _mm_and_si128(_mm_xor_si128(va, vb), _mm_set1_epi8(1)));
    storeRow<Width>(dst, out);
    a += srcStride;
    b += srcStride;
    dst += dstStride;
  }
}

template <int Width, int Rounding>
void averageFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                 int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<short>(2 - Rounding));
  for (int y = 0; y < rows; ++y) {
    const __m128i va = loadRow<Width>(a), vb = loadRow<Width>(b), vc = loadRow<Width>(c), vd = loadRow<Width>(d);
    const __m128i lo = sumFour(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), _mm_unpacklo_epi8(vc, zero),
                               _mm_unpacklo_epi8(vd, zero), bias);
    if constexpr (Width == 16) {
      const __m128i hi = sumFour(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), _mm_unpackhi_epi8(vc, zero),
                                 _mm_unpackhi_epi8(vd, zero), bias);
      storeRow<Width>(dst, _mm_packus_epi16(lo, hi));
    } else {
      storeRow<Width>(dst, _mm_packus_epi16(lo, lo));
    }
    a += srcStride;
    b += srcStride;
    c += srcStride;
    d += srcStride;
    dst += dstStride;
  }
}

#define NUBRA_AVERAGE_SSE2(W, R)                                                                                      \
  template void averageTwo<W, R>(const std::uint8_t*, const std::uint8_t*, int, std::uint8_t*, int, int);             \
  template void averageFour<W, R>(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, \
                                  int, std::uint8_t*, int, int);

NUBRA_AVERAGE_SSE2(16, 0)
NUBRA_AVERAGE_SSE2(16, 1)
NUBRA_AVERAGE_SSE2(8, 0)
NUBRA_AVERAGE_SSE2(8, 1)

#undef NUBRA_AVERAGE_SSE2

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
