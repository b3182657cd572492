// SSE2 half-pel kernels and their averaging forms. Rows of 16 use full 16-byte loads, rows of 8 use 8-byte loads,
// so that no kernel reads past the samples its formula uses. The rounding average is the byte-average
// instruction; the truncating one corrects it by the low bit of a ^ b; the four-sample average widens to 16 bits.
#if defined(__SSE2__)

#include "decoder/dsp/x86/halfpel_sse2.h"

#include "decoder/dsp/x86/block_rows_sse2.h"

#include <emmintrin.h>

namespace nubra::dsp::sse2 {

namespace {

// The byte average rounds up, so it is one too large for truncation exactly when a + b is odd,
// which is when the low bits differ: 1 and 2 average to 2, less 1 gives 1, while 3 and 5 give 4
// either way. Where 1 is subtracted the rounded average is at least 1, so the byte cannot wrap.
template <int Rounding>
__m128i average2(__m128i a, __m128i b) {
  const __m128i rounded = _mm_avg_epu8(a, b);
  if constexpr (Rounding == 0) {
    return rounded;
  } else {
    return _mm_sub_epi8(rounded, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
  }
}

// Samples 1, 2, 2, 1 give (6 + 2) >> 2 = 2 with Rounding 0 and (6 + 1) >> 2 = 1 with Rounding 1.
// Chaining average2 would round twice and could differ. The largest result is (1020 + 2) >> 2 =
// 255, so the pack does not saturate.
template <int Rounding>
__m128i average4(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<short>(2 - Rounding));
  const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
  const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, bias), 2), _mm_srli_epi16(_mm_add_epi16(hi, bias), 2));
}

// One predicted row.
template <int Width, int Position, int Rounding>
__m128i predictRow(const std::uint8_t* src, int srcStride) {
  // The branch is chosen at compile time, so the extra column is loaded for positions 1 and 3 and
  // the extra row for 2 and 3, not otherwise.
  if constexpr (Position == 0) {
    return loadRow<Width>(src);
  } else if constexpr (Position == 1) {
    return average2<Rounding>(loadRow<Width>(src), loadRow<Width>(src + 1));
  } else if constexpr (Position == 2) {
    return average2<Rounding>(loadRow<Width>(src), loadRow<Width>(src + srcStride));
  } else {
    return average4<Rounding>(loadRow<Width>(src), loadRow<Width>(src + 1), loadRow<Width>(src + srcStride),
                              loadRow<Width>(src + srcStride + 1));
  }
}

}  // namespace

template <int Width, int Height, int Position, int Rounding>
void halfPel(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride) {
  static_assert(Width == 8 || Width == 16);
  for (int y = 0; y < Height; ++y) {
    storeRow<Width>(dst, predictRow<Width, Position, Rounding>(src, srcStride));
    src += srcStride;
    dst += dstStride;
  }
}

// dst must already hold the first prediction. The new one is made with Rounding 0 and the merge
// rounds up as well: 10 in dst and 13 predicted give 12.
template <int Width, int Height, int Position>
void halfPelAverage(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride) {
  static_assert(Width == 8 || Width == 16);
  for (int y = 0; y < Height; ++y) {
    storeRow<Width>(dst, _mm_avg_epu8(loadRow<Width>(dst), predictRow<Width, Position, 0>(src, srcStride)));
    src += srcStride;
    dst += dstStride;
  }
}

// The templates are defined in this source file and merely declared in the header, so a
// combination not listed here fails at link time. halfPel at position 0 needs no Rounding 1 entry,
// because a plain copy ignores Rounding.
#define NUBRA_HALFPEL_SSE2(W, H)                                                       \
  template void halfPelAverage<W, H, 0>(const std::uint8_t*, std::uint8_t*, int, int); \
  template void halfPelAverage<W, H, 1>(const std::uint8_t*, std::uint8_t*, int, int); \
  template void halfPelAverage<W, H, 2>(const std::uint8_t*, std::uint8_t*, int, int); \
  template void halfPelAverage<W, H, 3>(const std::uint8_t*, std::uint8_t*, int, int); \
  template void halfPel<W, H, 0, 0>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 1, 0>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 2, 0>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 3, 0>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 1, 1>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 2, 1>(const std::uint8_t*, std::uint8_t*, int, int);     \
  template void halfPel<W, H, 3, 1>(const std::uint8_t*, std::uint8_t*, int, int);

NUBRA_HALFPEL_SSE2(16, 16)
NUBRA_HALFPEL_SSE2(8, 8)

#undef NUBRA_HALFPEL_SSE2

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
