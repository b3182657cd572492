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
// One block at a quarter-sample position in one call, in three steps. First every fetched row is extended by its
// mirrored columns into a small row buffer (two stores a row, built in registers); then the horizontal filter of
// each row loads its eight taps at their own offsets in that buffer (loads are cheaper than the byte shifts that
// would build the taps in registers, and by then the stores have long left); horizontal positions are stored
// straight away, the others keep the row of the plane the vertical step filters (P, H or Q, in bytes; P is the
// source or the row buffer itself). Last the vertical filter runs over those rows, the ones above and below the
// block mirrored by pointer, and the final average follows. Every filter value is clipped to 0..255 before use.

// Row buffer length: columns -3..w + 3 (at most 23 bytes), so that a 16-byte load from any tap offset stays inside.
constexpr int kRowBuffer = 32;

// Extends one source row into `out` (out[k] holds column k - 3): columns -3..w + 3, mirrored at the row's own ends.
template <int Width>
void extendRow(const std::uint8_t* src, std::uint8_t* out) {
  std::uint32_t first, last;
  std::memcpy(&first, src, 4);
  std::memcpy(&last, src + Width - 3, 4);
  const std::uint32_t mirroredLeft = __builtin_bswap32(first) >> 8;
  const std::uint32_t mirroredRight = ((__builtin_bswap32(last) & 0xFFFFFFu) << 8) | (last >> 24);
  const __m128i samples = Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)) : load8(src);
  // Columns -3..12 (-3..7 at width 8), then the eight columns that end at column width + 3 over them.
  const __m128i head = _mm_or_si128(_mm_slli_si128(samples, 3), _mm_cvtsi32_si128(static_cast<int>(mirroredLeft)));
  const __m128i tail = _mm_or_si128(_mm_srli_si128(samples, Width - 4),
                                    _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(mirroredRight)), 4));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + Width - 1), tail);
}

// Eight bytes from p in 16-bit lanes.
__m128i widen8(const std::uint8_t* p) { return _mm_unpacklo_epi8(load8(p), _mm_setzero_si128()); }

__m128i clip255(__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)); }

// (a + b + 1 - r) >> 1 in 16-bit lanes; `round` holds 1 - r.
__m128i average16(__m128i a, __m128i b, __m128i round) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), round), 1);
}

// (a + b + 1 - r) >> 1 in bytes.
__m128i averageBytes(__m128i a, __m128i b, int rounding) {
  const __m128i up = _mm_avg_epu8(a, b);  // (a + b + 1) >> 1
  return rounding ? _mm_sub_epi8(up, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1))) : up;
}

// The horizontal filter values of an extended row, not yet clipped, and its samples at column i + shift, eight
// columns a register.
template <int Width>
struct RowValues {
  __m128i h[Width / 8], p[Width / 8];
};

template <int Width>
RowValues<Width> horizontalRow(const std::uint8_t* row, int shift, __m128i bias) {
  RowValues<Width> v;
  if constexpr (Width == 16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i lo[8], hi[8];
    for (int t = 0; t < 8; ++t) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + t));
      lo[t] = _mm_unpacklo_epi8(bytes, zero);
      hi[t] = _mm_unpackhi_epi8(bytes, zero);
    }
    v.h[0] = filter(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], lo[6], lo[7], bias);
    v.h[1] = filter(hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], hi[6], hi[7], bias);
    v.p[0] = shift ? lo[4] : lo[3];
    v.p[1] = shift ? hi[4] : hi[3];
  } else {
    __m128i t[8];
    for (int k = 0; k < 8; ++k) t[k] = widen8(row + k);
    v.h[0] = filter(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], bias);
    v.p[0] = shift ? t[4] : t[3];
  }
  return v;
}

// Stores eight values, or with Average their averages with the destination's samples, (d + v + 1) >> 1.
template <bool Average>
void storeLanes(std::uint8_t* dst, __m128i v) {
  __m128i bytes = _mm_packus_epi16(v, v);
  if constexpr (Average) bytes = _mm_avg_epu8(bytes, load8(dst));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
}

// Stores the Width bytes of one row (the low eight at width 8), averaged with the destination with Average.
template <int Width, bool Average>
void storeBytes(std::uint8_t* dst, __m128i bytes) {
  if constexpr (Width == 16) {
    if constexpr (Average) bytes = _mm_avg_epu8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
  } else {
    if constexpr (Average) bytes = _mm_avg_epu8(bytes, load8(dst));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), bytes);
  }
}

// Width bytes from p (the low eight at width 8).
template <int Width>
__m128i loadBytes(const std::uint8_t* p) {
  return Width == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)) : load8(p);
}

// The rows of a plane the vertical step filters, rows -3..rows + 3 at index row + 3, those outside the block
// mirrored at its own edge rows (row -k is row k - 1, row rows + k is row rows + 1 - k).
struct PlaneRows {
  const std::uint8_t* row[16 + 7];
  void mirror(int rows) {
    for (int k = 1; k <= 3; ++k) {
      row[3 - k] = row[3 + k - 1];
      row[rows + 3 + k] = row[rows + 3 + 1 - k];
    }
  }
};

// The vertical step over eight columns from byte `column` on: the clipped vertical value V of the plane, stored
// as it is (fy = 2) or averaged with the plane's row j + dy. Each plane row is loaded once, the eight rows under
// the filter kept in registers.
template <bool Average>
void verticalColumns(const PlaneRows& plane, int column, std::uint8_t* dst, int dstStride, int rows, int fy, int dy,
                     __m128i bias, __m128i round) {
  __m128i p0 = widen8(plane.row[0] + column), p1 = widen8(plane.row[1] + column), p2 = widen8(plane.row[2] + column),
          p3 = widen8(plane.row[3] + column), p4 = widen8(plane.row[4] + column), p5 = widen8(plane.row[5] + column),
          p6 = widen8(plane.row[6] + column);
  for (int j = 0; j < rows; ++j) {
    const __m128i p7 = widen8(plane.row[j + 7] + column);
    const __m128i v = clip255(filter(p0, p1, p2, p3, p4, p5, p6, p7, bias));
    storeLanes<Average>(dst + j * dstStride, fy == 2 ? v : average16(dy ? p4 : p3, v, round));
    p0 = p1;
    p1 = p2;
    p2 = p3;
    p3 = p4;
    p4 = p5;
    p5 = p6;
    p6 = p7;
  }
}

// The same for the old composition at an odd horizontal quarter: V of the samples P(i + dx) and C of the
// horizontal values H, stored as avg(V, C) (fy = 2) or avg4(P, H of row j + dy, V, C). Two windows of eight rows
// would not fit the registers: both planes are widened once onto the stack and the filters read them there.
template <bool Average>
void verticalColumnsTwoPlanes(const PlaneRows& samples, const PlaneRows& horizontal, int column, std::uint8_t* dst,
                              int dstStride, int rows, int fy, int dy, __m128i bias, __m128i round, __m128i round4) {
  __m128i p[16 + 7], h[16 + 7];
  for (int k = 0; k < rows + 7; ++k) {
    p[k] = widen8(samples.row[k] + column);
    h[k] = widen8(horizontal.row[k] + column);
  }
  for (int j = 0; j < rows; ++j) {
    const __m128i v = clip255(filter(p[j], p[j + 1], p[j + 2], p[j + 3], p[j + 4], p[j + 5], p[j + 6], p[j + 7], bias));
    const __m128i c = clip255(filter(h[j], h[j + 1], h[j + 2], h[j + 3], h[j + 4], h[j + 5], h[j + 6], h[j + 7], bias));
    const __m128i out =
        fy == 2 ? average16(v, c, round)
                : _mm_srli_epi16(
                      _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(p[j + 3 + dy], h[j + 3 + dy]), _mm_add_epi16(v, c)),
                                    round4),
                      2);
    storeLanes<Average>(dst + j * dstStride, out);
  }
}

template <int Width, bool Average>
void qpelBlock(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
               int rounding, int oldComposition) {
  constexpr int kMaxRows = 16;
  const __m128i bias = roundingBias(rounding);
  const __m128i round = _mm_set1_epi16(static_cast<short>(1 - rounding));
  const int dx = fx == 3 ? 1 : 0, dy = fy == 3 ? 1 : 0;
  const int fetched = fy == 0 ? rows : rows + 1;
  PlaneRows plane, second;
  alignas(16) std::uint8_t extended[kMaxRows + 1][kRowBuffer];
  alignas(16) std::uint8_t values[kMaxRows + 1][16];
  const bool twoPlanes = oldComposition && (fx & 1) && fy != 0;
  if (fx == 0) {
    // The block's own samples are the plane: nothing to extend or filter horizontally.
    for (int j = 0; j < fetched; ++j) plane.row[j + 3] = src + j * srcStride;
  } else {
    for (int j = 0; j < fetched; ++j) extendRow<Width>(src + j * srcStride, extended[j]);
    for (int j = 0; j < fetched; ++j) {
      const RowValues<Width> v = horizontalRow<Width>(extended[j], dx, bias);
      const __m128i h = _mm_packus_epi16(v.h[0], v.h[Width / 8 - 1]);  // the pack clips
      const std::uint8_t* shifted = extended[j] + 3 + dx;              // P(i + dx, j)
      if (fy == 0) {
        // Horizontal positions go straight to the destination.
        storeBytes<Width, Average>(dst + j * dstStride,
                                   fx == 2 ? h : averageBytes(h, loadBytes<Width>(shifted), rounding));
        continue;
      }
      if (twoPlanes) {
        second.row[j + 3] = values[j];
        plane.row[j + 3] = shifted;
        _mm_store_si128(reinterpret_cast<__m128i*>(values[j]), h);
      } else {
        plane.row[j + 3] = values[j];
        _mm_store_si128(reinterpret_cast<__m128i*>(values[j]),
                        fx == 2 ? h : averageBytes(h, loadBytes<Width>(shifted), rounding));
      }
    }
    if (fy == 0) return;
  }
  plane.mirror(rows);
  if (twoPlanes) {
    second.mirror(rows);
    const __m128i round4 = _mm_set1_epi16(static_cast<short>(2 - rounding));
    for (int column = 0; column < Width; column += 8) {
      verticalColumnsTwoPlanes<Average>(plane, second, column, dst + column, dstStride, rows, fy, dy, bias, round,
                                        round4);
    }
    return;
  }
  for (int column = 0; column < Width; column += 8) {
    verticalColumns<Average>(plane, column, dst + column, dstStride, rows, fy, dy, bias, round);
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
