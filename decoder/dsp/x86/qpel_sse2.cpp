// SSE2 quarter-pel blocks in 16-bit lanes. S lies between -255 * 14 and 255 * 46, so it fits a lane;
// (S + 16 - r) >> 5 clipped to 0..255 equals the clipped truncating division of the portable member.
#if defined(__SSE2__)

#include "decoder/dsp/x86/qpel_sse2.h"

#include <emmintrin.h>

#include <cstring>

namespace nubra::dsp::sse2 {

namespace {

// The filter sum of eight tap vectors, shifted back to the value before its clipping. With the pair sums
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

// ---- whole blocks ----------------------------------------------------------------------------------------------
// One block at a quarter-sample position in one pass: each fetched row is built in registers with its mirrored
// columns, the row's values for the vertical step (P, H or Q in 16-bit lanes, eight columns a register) are kept
// on the stack with the mirrored rows above and below, and the vertical filter and the last average run over them.
// Every filter value is clipped to 0..255 before it is used.

// One fetched row, columns -3..w + 3 mirrored at the row's own ends: bytes 0..14 of `left` are columns -3..11,
// those of `right` (width 16) columns 5..19.
struct ExtendedRow {
  __m128i left, right;
};

template <int Width>
ExtendedRow extendRow(const std::uint8_t* src) {
  std::uint32_t first, last;
  std::memcpy(&first, src, 4);
  std::memcpy(&last, src + Width - 3, 4);
  const std::uint32_t mirroredLeft = __builtin_bswap32(first) >> 8;
  const std::uint32_t mirroredRight = ((__builtin_bswap32(last) & 0xFFFFFFu) << 8) | (last >> 24);
  const __m128i samples = Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)) : load8(src);
  // Columns -3..12, and the eight columns that end at column width + 3.
  const __m128i head = _mm_or_si128(_mm_slli_si128(samples, 3), _mm_cvtsi32_si128(static_cast<int>(mirroredLeft)));
  const __m128i tail = _mm_or_si128(_mm_srli_si128(samples, Width - 4),
                                    _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(mirroredRight)), 4));
  // Where head and the shifted tail meet they hold the same samples.
  if constexpr (Width == 8) return {_mm_or_si128(head, _mm_slli_si128(tail, 7)), _mm_setzero_si128()};
  return {head, _mm_or_si128(_mm_srli_si128(head, 8), _mm_slli_si128(tail, 7))};
}

// The eight bytes from byte Offset of a row register, in 16-bit lanes.
template <int Offset>
__m128i lanes(__m128i row) {
  return _mm_unpacklo_epi8(_mm_srli_si128(row, Offset), _mm_setzero_si128());
}

__m128i clip255(__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)); }

// The horizontal values of the eight columns whose taps start at byte 0 of `row`.
__m128i horizontalValues(__m128i row, __m128i bias) {
  return clip255(filter(lanes<0>(row), lanes<1>(row), lanes<2>(row), lanes<3>(row), lanes<4>(row), lanes<5>(row),
                        lanes<6>(row), lanes<7>(row), bias));
}

// (a + b + 1 - r) >> 1 in 16-bit lanes; `round` holds 1 - r.
__m128i average16(__m128i a, __m128i b, __m128i round) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), round), 1);
}

// Stores eight values, or with Average their averages with the destination's samples, (d + v + 1) >> 1.
template <bool Average>
void storeLanes(std::uint8_t* dst, __m128i v) {
  __m128i bytes = _mm_packus_epi16(v, v);
  if constexpr (Average) bytes = _mm_avg_epu8(bytes, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
}

template <int Width, bool Average>
void qpelBlock(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
               int rounding, int oldComposition) {
  constexpr int kHalves = Width / 8;
  constexpr int kMaxRows = 16;
  const __m128i bias = roundingBias(rounding);
  const __m128i round = _mm_set1_epi16(static_cast<short>(1 - rounding));
  const int dx = fx == 3 ? 1 : 0, dy = fy == 3 ? 1 : 0;
  // Rows -3..rows + 3 of the plane the vertical step filters (P, H or Q by fx), at index row + 3; in the old
  // composition at an odd horizontal quarter two planes, P(i + dx) and H, filtered both.
  const bool twoPlanes = oldComposition && (fx & 1) && fy != 0;
  __m128i plane[kHalves][kMaxRows + 7];
  __m128i second[kHalves][kMaxRows + 7];
  const int fetched = fy == 0 ? rows : rows + 1;
  for (int j = 0; j < fetched; ++j) {
    const ExtendedRow row = extendRow<Width>(src + j * srcStride);
    for (int half = 0; half < kHalves; ++half) {
      const __m128i x = half == 0 ? row.left : row.right;
      if (fx == 0) {
        plane[half][j + 3] = lanes<3>(x);
        continue;
      }
      const __m128i h = horizontalValues(x, bias);
      const __m128i shifted = dx ? lanes<4>(x) : lanes<3>(x);
      if (twoPlanes) {
        plane[half][j + 3] = shifted;
        second[half][j + 3] = h;
      } else {
        plane[half][j + 3] = fx == 2 ? h : average16(shifted, h, round);
      }
    }
  }
  if (fy == 0) {
    for (int j = 0; j < rows; ++j) {
      for (int half = 0; half < kHalves; ++half) storeLanes<Average>(dst + j * dstStride + 8 * half, plane[half][j + 3]);
    }
    return;
  }
  auto mirror = [rows](__m128i* p) {
    for (int k = 1; k <= 3; ++k) {
      p[3 - k] = p[3 + k - 1];
      p[rows + 3 + k] = p[rows + 3 + 1 - k];
    }
  };
  auto vertical = [&bias](const __m128i* p, int j) {
    return clip255(filter(p[j], p[j + 1], p[j + 2], p[j + 3], p[j + 4], p[j + 5], p[j + 6], p[j + 7], bias));
  };
  for (int half = 0; half < kHalves; ++half) {
    __m128i* p = plane[half];
    mirror(p);
    if (twoPlanes) {
      __m128i* h = second[half];
      mirror(h);
      const __m128i round4 = _mm_set1_epi16(static_cast<short>(2 - rounding));
      for (int j = 0; j < rows; ++j) {
        const __m128i v = vertical(p, j), c = vertical(h, j);
        const __m128i out =
            fy == 2 ? average16(v, c, round)
                    : _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(p[j + 3 + dy], h[j + 3 + dy]),
                                                                 _mm_add_epi16(v, c)),
                                                   round4),
                                     2);
        storeLanes<Average>(dst + j * dstStride + 8 * half, out);
      }
      continue;
    }
    for (int j = 0; j < rows; ++j) {
      const __m128i v = vertical(p, j);
      storeLanes<Average>(dst + j * dstStride + 8 * half, fy == 2 ? v : average16(p[j + 3 + dy], v, round));
    }
  }
}

}  // namespace

void qpelBlock16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                 int rounding, int oldComposition) {
  qpelBlock<16, false>(src, srcStride, dst, dstStride, rows, fx, fy, rounding, oldComposition);
}

void qpelBlock8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                int rounding, int oldComposition) {
  qpelBlock<8, false>(src, srcStride, dst, dstStride, rows, fx, fy, rounding, oldComposition);
}

void qpelAverage16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                   int rounding, int oldComposition) {
  qpelBlock<16, true>(src, srcStride, dst, dstStride, rows, fx, fy, rounding, oldComposition);
}

void qpelAverage8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                  int rounding, int oldComposition) {
  qpelBlock<8, true>(src, srcStride, dst, dstStride, rows, fx, fy, rounding, oldComposition);
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
