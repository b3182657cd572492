/*
 * Blends logos, adds noise and smooths block edges with SSE2, and enters these kernels in the
 * caller's table; a build without SSE2 leaves the table as it was. Row remainders of the logo and
 * noise states whose generators are out of step go to the portable functions. The noise and
 * deblocking entries also reuse the portable frame and macroblock drivers, passing them the vector
 * kernels. Noise depends on call order: each macroblock continues the rings, takes its left
 * neighbours from the previous call's carries and its upper ones from the history row, then
 * updates them all.
 */
#include "decoder/dsp/x86/post_sse2.h"

#include <algorithm>
#include <cstring>

#include "decoder/dsp/post_portable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nubra::dsp::x86 {

#if defined(__SSE2__)

namespace {

// ---- logo blend -------------------------------------------------------------------------------------------------

// d + floor(L × alpha / 255) with unsigned saturation; floor(v / 255) = (v + 1 + (v >> 8)) >> 8 for v ≤ 255².
inline __m128i blendLogo16(__m128i d, __m128i l, __m128i alpha) {
  // For l = 200 and alpha = 128, v is 25600 and (25600 + 1 + 100) >> 8 = 100, the floor of 100.39.
  // At the limit 65025 + 1 + 254 = 65280 still fits an unsigned lane, so the shifts must be
  // logical.
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  auto share = [&](__m128i l16) {
    const __m128i v = _mm_mullo_epi16(l16, alpha);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
  };
  const __m128i add = _mm_packus_epi16(share(_mm_unpacklo_epi8(l, zero)), share(_mm_unpackhi_epi8(l, zero)));
  return _mm_adds_epu8(d, add);
}

void logoBlendRectSse2(uint8_t* dst, int dstStride, const uint8_t* bitmap, int width, int height, int alpha) {
  // An alpha above 255 would break the 255² bound that the division in blendLogo16 relies on.
  const int a = std::clamp(alpha, 0, 255);
  const __m128i alpha16 = _mm_set1_epi16(static_cast<int16_t>(a));
  for (int r = 0; r < height; ++r) {
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
    const uint8_t* l = bitmap + static_cast<std::ptrdiff_t>(r) * width;
    int c = 0;
    for (; c + 16 <= width; c += 16) {
      const __m128i out = blendLogo16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + c)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + c)), alpha16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), out);
    }
    // The bitmap is packed, its row pitch being width, and the portable function gets no separate
    // pitch. The tail is therefore passed one row at a time; width 40 leaves 8 pixels for it.
    if (c < width) portable::logoBlendRect(d + c, dstStride, l + c, width - c, 1, a);
  }
}

void logoBlend16Sse2(uint8_t* dst, int dstStride, const uint8_t* bitmap, int bitmapStride, int alpha) {
  const __m128i alpha16 = _mm_set1_epi16(static_cast<int16_t>(std::clamp(alpha, 0, 255)));
  for (int r = 0; r < 16; ++r) {
    auto* d = reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(r) * dstStride);
    const auto* l = reinterpret_cast<const __m128i*>(bitmap + static_cast<std::ptrdiff_t>(r) * bitmapStride);
    _mm_storeu_si128(d, blendLogo16(_mm_loadu_si128(d), _mm_loadu_si128(l), alpha16));
  }
}

// ---- noise ------------------------------------------------------------------------------------------------------

// The sixteen generators always stand at the same ring position when a macroblock starts at a column that is a
// multiple of 16, so one row of the side-by-side rings steps all of them at once.
void applyNoiseMacroblockSse2(NoiseState& state, uint8_t* luma, int x, int y) {
  // A macroblock outside the history row is skipped before the generators move, so it does not
  // disturb the noise of later ones.
  if (x < 0 || static_cast<std::size_t>(x) + 16 > state.history.size()) return;
  const int p0 = state.positions[0];
  if ((x & 15) != 0 || std::any_of(state.positions.begin(), state.positions.end(), [&](int p) { return p != p0; })) {
    portable::applyNoiseMacroblock(state, luma, x, y);
    return;
  }
  int p = p0;
  auto ring = [&](int i) { return reinterpret_cast<__m128i*>(state.rings[static_cast<std::size_t>(i & 31)].data()); };
  auto step = [&]() {
    // Ring entry i holds one byte of each of the sixteen generators. The new value replaces the
    // one at p, and the indices wrap at 32: p = 30 combines entries 30, 31, 0 and 20.
    const __m128i value = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(ring(p)), _mm_loadu_si128(ring(p + 1))),
                                        _mm_xor_si128(_mm_loadu_si128(ring(p + 2)), _mm_loadu_si128(ring(p + 22))));
    _mm_storeu_si128(ring(p), value);
    p = (p + 1) & 31;
    return value;
  };
  auto lastByte = [](__m128i v) { return static_cast<uint8_t>(_mm_extract_epi16(v, 7) >> 8); };
  if (state.firstRun) {
    // The first macroblock has no left neighbour, so sixteen extra steps seed one carry per row
    // before a pixel is touched.
    for (int r = 0; r < 16; ++r) state.rowCarries[static_cast<std::size_t>(r)] = lastByte(step());
    state.firstRun = false;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i max = _mm_set1_epi16(255);
  auto signedWords = [](__m128i lo) { return _mm_srai_epi16(lo, 8); };  // of bytes placed in the high halves
  __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.history.data() + x));
  for (int r = 0; r < 16; ++r) {
    uint8_t* row = luma + static_cast<std::ptrdiff_t>(r) * state.stride;
    const __m128i n = step();
    // Each pixel's left neighbour is the noise byte before it; byte 0 comes from the last noise
    // byte of this row in the previous call.
    const __m128i left =
        _mm_or_si128(_mm_slli_si128(n, 1), _mm_cvtsi32_si128(state.rowCarries[static_cast<std::size_t>(r)]));
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      // The left noise counts as unsigned but the upper and current noise as signed: byte 200 is
      // 200 here and -56 in upS and nS.
      const __m128i leftU = half == 0 ? _mm_unpacklo_epi8(left, zero) : _mm_unpackhi_epi8(left, zero);
      const __m128i upS = signedWords(half == 0 ? _mm_unpacklo_epi8(up, up) : _mm_unpackhi_epi8(up, up));
      const __m128i nS = signedWords(half == 0 ? _mm_unpacklo_epi8(n, n) : _mm_unpackhi_epi8(n, n));
      const __m128i px = half == 0 ? _mm_unpacklo_epi8(pixels, zero) : _mm_unpackhi_epi8(pixels, zero);
      const __m128i sum = _mm_add_epi16(leftU, upS);
      // Adding the sign bit first makes the halving truncate: -3 gives -1, where a bare shift
      // would give -2.
      const __m128i mean = _mm_srai_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 15)), 1);  // toward zero
      // The cap at 255 must precede the subtraction: pixel 250, mean 20 and noise 10 give 255 - 10
      // = 245, not 260 saturated to 255.
      const __m128i s = _mm_min_epi16(_mm_add_epi16(px, mean), max);
      out[half] = _mm_sub_epi16(s, nS);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_packus_epi16(out[0], out[1]));
    state.rowCarries[static_cast<std::size_t>(r)] = lastByte(n);
    up = n;
  }
  // The last noise row becomes the upper neighbour of the next macroblock at this column.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.history.data() + x), up);
  state.positions.fill(p);
}

void applyNoiseFrameSse2(NoiseState& state, uint8_t* luma, int mbColumns, int mbRows) {
  portable::applyNoiseFrameWith(&applyNoiseMacroblockSse2, state, luma, mbColumns, mbRows);
}

// ---- deblocking -------------------------------------------------------------------------------------------------

// A group of lines across one edge, one line per 16-bit lane: s[k] holds sample k of every line.
struct Lanes {
  // The edge lies between s[4] and s[5]; s[0] and s[9] are read but not changed.
  __m128i s[10];
};

inline __m128i absDiff(__m128i a, __m128i b) {
  const __m128i d = _mm_sub_epi16(a, b);
  return _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
}

inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline int sumLanes(__m128i v) {
  alignas(16) int16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  int sum = 0;
  for (int16_t l : lanes) sum += l;
  return sum;
}

// Moves the two samples at the edge towards each other where the step across it exceeds the
// activity beside it. With s[1..4] = 100, s[5..8] = 110 and qp = 4, a0 is 30 and below 32, a1 and
// a2 are 0, and e = (150 + 32) >> 6 = 2. As a0 is positive d becomes -2, giving 102 and 108.
void defaultModeLanes(Lanes& g, int qp) {
  const __m128i zero = _mm_setzero_si128();
  __m128i* s = g.s;
  const __m128i diff = _mm_sub_epi16(s[4], s[5]);
  const __m128i h = _mm_srai_epi16(_mm_add_epi16(diff, _mm_srli_epi16(diff, 15)), 1);
  const __m128i two = _mm_set1_epi16(2), five = _mm_set1_epi16(5);
  const __m128i a0 = _mm_sub_epi16(_mm_mullo_epi16(two, _mm_sub_epi16(s[3], s[6])), _mm_mullo_epi16(five, diff));
  const __m128i a1 =
      _mm_add_epi16(_mm_mullo_epi16(five, _mm_sub_epi16(s[3], s[2])), _mm_mullo_epi16(two, _mm_sub_epi16(s[1], s[4])));
  const __m128i a2 =
      _mm_add_epi16(_mm_mullo_epi16(five, _mm_sub_epi16(s[7], s[6])), _mm_mullo_epi16(two, _mm_sub_epi16(s[5], s[8])));
  const __m128i absA0 = _mm_max_epi16(a0, _mm_sub_epi16(zero, a0));
  const __m128i minA12 =
      _mm_min_epi16(_mm_max_epi16(a1, _mm_sub_epi16(zero, a1)), _mm_max_epi16(a2, _mm_sub_epi16(zero, a2)));
  const __m128i t = _mm_sub_epi16(absA0, minA12);
  const __m128i apply =
      _mm_and_si128(_mm_cmplt_epi16(absA0, _mm_set1_epi16(static_cast<int16_t>(8 * qp))), _mm_cmpgt_epi16(t, zero));
  const __m128i e = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(five, t), _mm_set1_epi16(32)), 6);
  const __m128i negate = _mm_cmpgt_epi16(a0, zero);
  __m128i d = _mm_sub_epi16(_mm_xor_si128(e, negate), negate);
  // Holding d between 0 and half the difference keeps the two samples from crossing and within
  // 0..255.
  d = _mm_min_epi16(_mm_max_epi16(d, _mm_min_epi16(h, zero)), _mm_max_epi16(h, zero));
  d = _mm_and_si128(d, apply);
  s[4] = _mm_sub_epi16(s[4], d);
  s[5] = _mm_add_epi16(s[5], d);
}

void dcOffsetLanes(Lanes& g, int qp) {
  const __m128i q = _mm_set1_epi16(static_cast<int16_t>(qp));
  const __m128i* s = g.s;
  // The outer sample pads the window if it differs from its neighbour by less than qp; otherwise
  // the neighbour is repeated.
  const __m128i p0 = select(_mm_cmplt_epi16(absDiff(s[0], s[1]), q), s[0], s[1]);
  const __m128i p9 = select(_mm_cmplt_epi16(absDiff(s[8], s[9]), q), s[9], s[8]);
  __m128i p[18];
  for (int m = -4; m <= 13; ++m) p[m + 4] = m <= 0 ? p0 : m >= 9 ? p9 : s[m];
  __m128i out[9];
  for (int n = 1; n <= 8; ++n) {
    // Weights 1, 1, 2, 2, 4, 2, 2, 1, 1 add up to 16. With 100 up to s[4] and 108 from s[5] on,
    // out[4] is (1648 + 8) >> 4 = 103 and out[5] is (1680 + 8) >> 4 = 105.
    const __m128i* c = p + n + 4;
    __m128i sum = _mm_add_epi16(_mm_add_epi16(c[-4], c[-3]), _mm_add_epi16(c[3], c[4]));
    sum = _mm_add_epi16(sum, _mm_slli_epi16(_mm_add_epi16(_mm_add_epi16(c[-2], c[-1]), _mm_add_epi16(c[1], c[2])), 1));
    sum = _mm_add_epi16(sum, _mm_slli_epi16(c[0], 2));
    out[n] = _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(8)), 4);
  }
  for (int n = 1; n <= 8; ++n) g.s[n] = out[n];
}

// Filters a group of `lines` lanes (4 or 8); the other lanes are ignored. Returns false when nothing changes.
bool filterLanes(Lanes& g, int lines, int qp, int t1, int countThreshold, bool verticalEdge) {
  // A vertical edge fills the low four lanes; the zeros in the others would count as flat lines.
  const __m128i valid = lines == 8 ? _mm_set1_epi16(-1) : _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, -1);
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(t1));
  __m128i counts = _mm_setzero_si128();
  for (int k = 1; k <= 7; ++k) {
    // A true comparison is -1, so subtracting it counts the neighbour pairs that differ by at most
    // t1, up to 7 per line.
    counts =
        _mm_sub_epi16(counts, _mm_cmpgt_epi16(_mm_add_epi16(limit, _mm_set1_epi16(1)), absDiff(g.s[k], g.s[k + 1])));
  }
  const int count = sumLanes(_mm_and_si128(counts, valid));
  if (count < countThreshold) {
    defaultModeLanes(g, qp);
    return true;
  }
  __m128i lo = g.s[1], hi = g.s[1];
  for (int k = 2; k <= 8; ++k) lo = _mm_min_epi16(lo, g.s[k]), hi = _mm_max_epi16(hi, g.s[k]);
  alignas(16) int16_t range[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(range), _mm_sub_epi16(hi, lo));
  // The two directions differ: a vertical edge is judged by its first line and refused at 2 * qp,
  // a horizontal one by every line and refused above it. With qp = 5 a range of 10 stops the
  // former and not the latter.
  for (int l = 0; l < (verticalEdge ? 1 : lines); ++l) {
    if (verticalEdge ? range[l] >= 2 * qp : range[l] > 2 * qp) return false;
  }
  dcOffsetLanes(g, qp);
  return true;
}

// Horizontal edge at `row`, eight columns from `col`: the columns are the lanes.
void horizontalEdgeSse2(uint8_t* plane, int stride, int col, int row, int qp, int t1, int th) {
  // Starting five rows above the edge makes s[5] the first row below it.
  uint8_t* base = plane + static_cast<std::ptrdiff_t>(row - 5) * stride + col;
  Lanes g;
  for (int k = 0; k < 10; ++k) {
    g.s[k] =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + k * stride)), _mm_setzero_si128());
  }
  if (!filterLanes(g, 8, qp, t1, th, false)) return;
  for (int k = 1; k <= 8; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(base + k * stride), _mm_packus_epi16(g.s[k], g.s[k]));
  }
}

// Vertical edge at `col` on the four rows from `row`: the rows are gathered into lanes.
void verticalEdgeSse2(uint8_t* plane, int stride, int col, int row, int qp, int t1, int tv) {
  uint8_t* base = plane + static_cast<std::ptrdiff_t>(row) * stride + col - 5;
  alignas(16) int16_t samples[10][8] = {};
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 10; ++k) samples[k][l] = base[l * stride + k];
  Lanes g;
  for (int k = 0; k < 10; ++k) g.s[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(samples[k]));
  if (!filterLanes(g, 4, qp, t1, tv, true)) return;
  for (int k = 1; k <= 8; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(samples[k]), g.s[k]);
  // No clamp is needed, since both filters keep the samples within 0..255.
  for (int l = 0; l < 4; ++l)
    for (int k = 1; k <= 8; ++k) base[l * stride + k] = static_cast<uint8_t>(samples[k][l]);
}

// Copies four rows at the same position in both planes; a width other than 16 is treated as 8.
void copyLines(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int col, int row, int width) {
  for (int r = row; r < row + 4; ++r) {
    const uint8_t* s = src + static_cast<std::ptrdiff_t>(r) * srcStride + col;
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(r) * dstStride + col;
    if (width == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
    }
  }
}

int deblockMacroblockSse2(const PlanePointers& src, int srcStride, const PlanePointers& dst, int dstStride,
                          const int8_t* qMap, int mapStride, uint32_t mask, int mbx, int mby, uint8_t t1, uint8_t tv,
                          uint8_t th) {
  return portable::deblockMacroblockWith(copyLines, horizontalEdgeSse2, verticalEdgeSse2, src, srcStride, dst,
                                         dstStride, qMap, mapStride, mask, mbx, mby, t1, tv, th);
}

}  // namespace

// The level is not consulted: all five entries are replaced whatever it is.
void installPostSse2(PostKernels& kernels, KernelLevel) {
  kernels.deblockMacroblock = &deblockMacroblockSse2;
  kernels.logoBlend16 = &logoBlend16Sse2;
  kernels.logoBlendRect = &logoBlendRectSse2;
  kernels.noiseMacroblock = &applyNoiseMacroblockSse2;
  kernels.noiseFrame = &applyNoiseFrameSse2;
}

#else

// Keeps the call valid in builds without SSE2.
void installPostSse2(PostKernels&, KernelLevel) {}

#endif

}  // namespace nubra::dsp::x86
