// SSE2 quarter-pel filter passes in 16-bit lanes. S lies between -255 * 14 and 255 * 46, so it fits a lane;
// (S + 16 - r) >> 5 with unsigned saturation equals the clipped truncating division of the portable member.
// The horizontal pass loads each of the eight taps of a row at its own offset, so that it reads exactly
// columns 0..width + 6; the vertical pass keeps a window of eight unpacked rows and loads every row once.
#if defined(__SSE2__)

#include "decoder/dsp/x86/qpel_sse2.h"

#include <emmintrin.h>

#include <cstring>

namespace nubra::dsp::sse2 {

namespace {

// The filter sum of eight tap vectors, shifted and saturated back to 16-bit lanes of 0..255. With the pair sums
// A = p3 + p4, B = p2 + p5, C = p1 + p6, D = p0 + p7: 20A - 6B = 5(4A - B) - B and 3C - D, in shifts and adds.
__m128i filter(__m128i p0, __m128i p1, __m128i p2, __m128i p3, __m128i p4, __m128i p5, __m128i p6, __m128i p7,
               __m128i bias) {
  const __m128i a = _mm_add_epi16(p3, p4);
  const __m128i b = _mm_add_epi16(p2, p5);
  const __m128i c = _mm_add_epi16(p1, p6);
  const __m128i d = _mm_add_epi16(p0, p7);
  const __m128i u = _mm_sub_epi16(_mm_slli_epi16(a, 2), b);
  const __m128i v = _mm_sub_epi16(_mm_add_epi16(_mm_slli_epi16(u, 2), u), b);
  const __m128i w = _mm_sub_epi16(_mm_add_epi16(_mm_slli_epi16(c, 1), c), _mm_sub_epi16(d, bias));
  return _mm_srai_epi16(_mm_add_epi16(v, w), 5);
}

__m128i roundingBias(int rounding) { return _mm_set1_epi16(static_cast<short>(16 - rounding)); }

__m128i load8(const std::uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

__m128i widen8(const std::uint8_t* p) { return _mm_unpacklo_epi8(load8(p), _mm_setzero_si128()); }

// Vertical pass over one group of eight columns.
void vertical8Columns(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows,
                      __m128i bias) {
  __m128i p0 = widen8(src), p1 = widen8(src + srcStride), p2 = widen8(src + 2 * srcStride),
          p3 = widen8(src + 3 * srcStride), p4 = widen8(src + 4 * srcStride), p5 = widen8(src + 5 * srcStride),
          p6 = widen8(src + 6 * srcStride);
  src += 7 * srcStride;
  for (int j = 0; j < rows; ++j) {
    const __m128i p7 = widen8(src);
    const __m128i v = filter(p0, p1, p2, p3, p4, p5, p6, p7, bias);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    p0 = p1;
    p1 = p2;
    p2 = p3;
    p3 = p4;
    p4 = p5;
    p5 = p6;
    p6 = p7;
    src += srcStride;
    dst += dstStride;
  }
}

// One fetched row built in registers and written with two stores (no byte stores that later loads would have to
// wait for): the three mirrored samples on the left come from the byte-swapped first four samples, those on the
// right from the byte-swapped last four.
template <int Width>
void fetchRows(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  for (int j = 0; j < rows; ++j) {
    std::uint32_t first, last;
    std::memcpy(&first, src, 4);                               // s0 s1 s2 s3
    std::memcpy(&last, src + Width - 3, 4);                    // s[w-3] s[w-2] s[w-1] s[w]
    const std::uint32_t left = __builtin_bswap32(first) >> 8;  // s2 s1 s0
    const std::uint32_t right = ((__builtin_bswap32(last) & 0xFFFFFFu) << 8) | (last >> 24);  // s[w] s[w] s[w-1] s[w-2]
    const __m128i samples = Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)) : load8(src);
    // Columns -3..12 (-3..4 stored for width 8), then the eight columns that end at column width + 3.
    const __m128i head = _mm_or_si128(_mm_slli_si128(samples, 3), _mm_cvtsi32_si128(static_cast<int>(left)));
    const __m128i tail =
        _mm_or_si128(_mm_srli_si128(samples, Width - 4), _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(right)), 4));
    if constexpr (Width == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst - 3), head);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst - 3), head);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + Width - 4), tail);
    src += srcStride;
    dst += dstStride;
  }
}

}  // namespace

void qpelFetch16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  fetchRows<16>(src, srcStride, dst, dstStride, rows);
}

void qpelFetch8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows) {
  fetchRows<8>(src, srcStride, dst, dstStride, rows);
}

void qpelHorizontal16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows,
                      int rounding) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = roundingBias(rounding);
  for (int j = 0; j < rows; ++j) {
    __m128i lo[8], hi[8];
    for (int t = 0; t < 8; ++t) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t));
      lo[t] = _mm_unpacklo_epi8(bytes, zero);
      hi[t] = _mm_unpackhi_epi8(bytes, zero);
    }
    const __m128i l = filter(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], lo[6], lo[7], bias);
    const __m128i h = filter(hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], hi[6], hi[7], bias);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(l, h));
    src += srcStride;
    dst += dstStride;
  }
}

void qpelHorizontal8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding) {
  const __m128i bias = roundingBias(rounding);
  for (int j = 0; j < rows; ++j) {
    const __m128i v = filter(widen8(src), widen8(src + 1), widen8(src + 2), widen8(src + 3), widen8(src + 4),
                             widen8(src + 5), widen8(src + 6), widen8(src + 7), bias);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    src += srcStride;
    dst += dstStride;
  }
}

void qpelVertical16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding) {
  const __m128i bias = roundingBias(rounding);
  vertical8Columns(src, srcStride, dst, dstStride, rows, bias);
  vertical8Columns(src + 8, srcStride, dst + 8, dstStride, rows, bias);
}

void qpelVertical8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding) {
  vertical8Columns(src, srcStride, dst, dstStride, rows, roundingBias(rounding));
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
