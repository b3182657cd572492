// SSE2 quarter-pel filter passes in 16-bit lanes. S lies between -255 * 14 and 255 * 46, so it fits a lane;
// (S + 16 - r) >> 5 with unsigned saturation equals the clipped truncating division of the portable member.
#if defined(__SSE2__)

#include "decoder/dsp/x86/qpel_sse2.h"

#include <emmintrin.h>

namespace nubra::dsp::sse2 {

namespace {

__m128i filter(const __m128i p[8], int rounding) {
  const __m128i outer = _mm_add_epi16(p[0], p[7]);
  const __m128i second = _mm_add_epi16(p[1], p[6]);
  const __m128i third = _mm_add_epi16(p[2], p[5]);
  const __m128i inner = _mm_add_epi16(p[3], p[4]);
  __m128i s = _mm_mullo_epi16(inner, _mm_set1_epi16(20));
  s = _mm_sub_epi16(s, _mm_mullo_epi16(third, _mm_set1_epi16(6)));
  s = _mm_add_epi16(s, _mm_mullo_epi16(second, _mm_set1_epi16(3)));
  s = _mm_sub_epi16(s, outer);
  s = _mm_srai_epi16(_mm_add_epi16(s, _mm_set1_epi16(static_cast<short>(16 - rounding))), 5);
  return _mm_packus_epi16(s, s);
}

}  // namespace

void qpelHorizontalRow(const std::uint8_t* src, int rounding, std::uint8_t* dst) {
  // Bytes 0..14 without reading byte 15: the second load starts at byte 7, which both loads share.
  const __m128i bytes = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)),
                                     _mm_slli_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 7)), 7));
  const __m128i zero = _mm_setzero_si128();
  __m128i p[8];
  p[0] = _mm_unpacklo_epi8(bytes, zero);
  p[1] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 1), zero);
  p[2] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 2), zero);
  p[3] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 3), zero);
  p[4] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 4), zero);
  p[5] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 5), zero);
  p[6] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 6), zero);
  p[7] = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 7), zero);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), filter(p, rounding));
}

void qpelVerticalRow(const std::uint8_t* src, int rounding, int srcStride, std::uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  __m128i p[8];
  for (int row = 0; row < 8; ++row) {
    p[row] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + row * srcStride)), zero);
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), filter(p, rounding));
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
