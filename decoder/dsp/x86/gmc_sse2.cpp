// SSE2 global motion compensation. The warps compute the positions of a row in 32-bit lanes (each column adds
// a, resp. 4a, to the sum, which wraps exactly like the portable per-sample sums), cut them to 16 bits, clamp
// them with the 16-bit minimum and maximum, gather the four reference samples of each position and interpolate
// in unsigned 16-bit lanes: every intermediate is at most 255 * s * s <= 65280 plus the rounding term.
#if defined(__SSE2__)

#include "decoder/dsp/x86/gmc_sse2.h"

#include <emmintrin.h>

namespace nubra::dsp::sse2 {

namespace {

// Four 32-bit lanes of base + step * (0, 1, 2, 3).
__m128i ramp(std::uint32_t base, std::uint32_t step) {
  // The arithmetic is unsigned, so it wraps modulo 2^32 as defined behaviour, and the casts keep
  // the bits. The first argument lands in the lowest lane, so lane k belongs to column k.
  return _mm_setr_epi32(static_cast<int>(base), static_cast<int>(base + step), static_cast<int>(base + 2 * step),
                        static_cast<int>(base + 3 * step));
}

// Arithmetic shift of the lanes, then each lane cut to its low 16 bits (sign-extended).
__m128i shiftAndWrap(__m128i sum, __m128i count, __m128i offset) {
  // The left shift drops the upper half and the arithmetic right shift copies bit 15 back up: a
  // shifted sum of 40000 becomes -25536. Every lane then fits 16 bits, so the saturating pack in
  // gmcLumaWarp cannot change it.
  const __m128i v = _mm_add_epi32(_mm_sra_epi32(sum, count), offset);
  return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
}

// Interpolates n (8 or 16) positions whose integer parts and fractions are given, into dst.
void interpolateRow(const std::uint8_t* ref, int stride, const std::int16_t* xi, const std::int16_t* yi,
                    const __m128i* fx, const __m128i* fy, int n, int s, int accuracy, int rounding, std::uint8_t* dst) {
  alignas(16) std::uint16_t p00[16], p01[16], p10[16], p11[16];
  for (int k = 0; k < n; ++k) {
    // The interpolation also reads one sample to the right and one row below, so clamped positions
    // reach column width and row height. The reference needs a border there, and 16 (luma) or 8
    // (chroma) samples before its origin.
    const std::uint8_t* p = ref + yi[k] * stride + xi[k];
    p00[k] = p[0];
    p01[k] = p[1];
    p10[k] = p[stride];
    p11[k] = p[stride + 1];
  }
  const __m128i sv = _mm_set1_epi16(static_cast<short>(s));
  // This is one half in units of the final shift, since 2 * (accuracy + 1) is the base-2 logarithm
  // of s * s. With accuracy 1, s is 4, the bias 8 - rounding and the shift 4.
  const __m128i bias = _mm_set1_epi16(static_cast<short>(s * s / 2 - rounding));
  const __m128i shift = _mm_cvtsi32_si128(2 * (accuracy + 1));
  __m128i out[2];
  for (int h = 0; h < n / 8; ++h) {
    const __m128i wx1 = fx[h], wx0 = _mm_sub_epi16(sv, fx[h]);
    const __m128i wy1 = fy[h], wy0 = _mm_sub_epi16(sv, fy[h]);
    auto load = [&](const std::uint16_t* a) { return _mm_load_si128(reinterpret_cast<const __m128i*>(a + 8 * h)); };
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(load(p00), wx0), _mm_mullo_epi16(load(p01), wx1));
    const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(load(p10), wx0), _mm_mullo_epi16(load(p11), wx1));
    // The low product halves are right for unsigned values too. With s = 16, rounding 0 and four
    // samples of 255 the sum is 65280 + 128 = 65408, negative as a signed lane, so the shift below
    // has to be the logical one; it gives 255.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, wy0), _mm_mullo_epi16(bottom, wy1)), bias);
    out[h] = _mm_srl_epi16(sum, shift);
  }
  if (n == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(out[0], out[1]));
  } else {
    // For n = 8 out[1] was not computed, so out[0] is packed twice and eight bytes are stored,
    // leaving the samples to the right untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(out[0], out[0]));
  }
}

// Integer parts (clamped) and fractions of n positions held in 16-bit lanes.
void splitPositions(const __m128i* positions, int vectors, int accuracy, int low, int high, std::int16_t* integer,
                    __m128i* fraction) {
  const __m128i mask = _mm_set1_epi16(static_cast<short>((1 << (accuracy + 1)) - 1));
  const __m128i count = _mm_cvtsi32_si128(accuracy + 1);
  const __m128i lowV = _mm_set1_epi16(static_cast<short>(low)), highV = _mm_set1_epi16(static_cast<short>(high));
  for (int h = 0; h < vectors; ++h) {
    // The fraction comes from the unclamped position and is never negative: with accuracy 3,
    // position -1 splits into integer -1 and fraction 15, that is -1 + 15/16. It is kept even when
    // the integer part gets clamped.
    fraction[h] = _mm_and_si128(positions[h], mask);
    const __m128i clamped = _mm_min_epi16(_mm_max_epi16(_mm_sra_epi16(positions[h], count), lowV), highV);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(integer + 8 * h), clamped);
  }
}

}  // namespace

void gmcLumaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                 const GmcLumaWarp& w, int accuracy, int rounding, int width, int height) {
  // The 16-bit lanes hold the sums for s up to 16, so accuracy must not exceed 3.
  const int s = 1 << (accuracy + 1);
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(w.shift > 31 ? 31 : w.shift));
  const __m128i offsetX = _mm_set1_epi32(w.offsetX), offsetY = _mm_set1_epi32(w.offsetY);
  const auto i0 = static_cast<std::int16_t>(x0);
  for (int row = 0; row < 16; ++row) {
    const auto j = static_cast<std::int16_t>(y0 + row);
    const std::uint32_t baseX = static_cast<std::uint32_t>(std::int32_t{w.a} * i0) +
                                static_cast<std::uint32_t>(std::int32_t{w.b} * j) +
                                static_cast<std::uint32_t>(w.roundX);
    const std::uint32_t baseY = static_cast<std::uint32_t>(std::int32_t{w.c} * i0) +
                                static_cast<std::uint32_t>(std::int32_t{w.d} * j) +
                                static_cast<std::uint32_t>(w.roundY);
    // Going through int32_t sign-extends a negative coefficient: -3 becomes 2^32 - 3, and adding
    // that steps back by 3 modulo 2^32.
    const auto stepX = static_cast<std::uint32_t>(std::int32_t{w.a});
    const auto stepY = static_cast<std::uint32_t>(std::int32_t{w.c});
    __m128i X[2], Y[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i x0v = shiftAndWrap(ramp(baseX + 8 * h * stepX, stepX), count, offsetX);
      const __m128i x1v = shiftAndWrap(ramp(baseX + (8 * h + 4) * stepX, stepX), count, offsetX);
      const __m128i y0v = shiftAndWrap(ramp(baseY + 8 * h * stepY, stepY), count, offsetY);
      const __m128i y1v = shiftAndWrap(ramp(baseY + (8 * h + 4) * stepY, stepY), count, offsetY);
      X[h] = _mm_packs_epi32(x0v, x1v);
      Y[h] = _mm_packs_epi32(y0v, y1v);
    }
    alignas(16) std::int16_t xi[16], yi[16];
    __m128i fx[2], fy[2];
    splitPositions(X, 2, accuracy, -16, width - 1, xi, fx);
    splitPositions(Y, 2, accuracy, -16, height - 1, yi, fy);
    // dst is the start of the plane, so the block position is added here; gmcBilinear takes the
    // block address itself.
    interpolateRow(ref, refStride, xi, yi, fx, fy, 16, s, accuracy, rounding, dst + (y0 + row) * dstStride + x0);
  }
}

void gmcChromaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                   const GmcChromaWarp& w, int accuracy, int rounding, int width, int height) {
  const int s = 1 << (accuracy + 1);
  const __m128i count = _mm_cvtsi32_si128(w.shift > 31 ? 31 : static_cast<int>(w.shift));
  // Positions are taken at 4 * x + 1, so x0 = 8 gives 33 and the next column 37; that is why one
  // column adds 4 * a to the sum.
  const std::uint32_t iPrime0 = static_cast<std::uint32_t>(4 * static_cast<std::int16_t>(x0) + 1);
  for (int row = 0; row < 8; ++row) {
    const std::uint32_t jPrime = static_cast<std::uint32_t>(4 * static_cast<std::int16_t>(y0 + row) + 1);
    auto base = [&](std::int16_t a, std::int16_t b, std::int32_t add) {
      return static_cast<std::uint32_t>(a) * iPrime0 + static_cast<std::uint32_t>(b) * jPrime +
             static_cast<std::uint32_t>(add);
    };
    const std::uint32_t baseX = base(w.a, w.b, w.addX), baseY = base(w.c, w.d, w.addY);
    const std::uint32_t stepX = 4 * static_cast<std::uint32_t>(w.a), stepY = 4 * static_cast<std::uint32_t>(w.c);
    // The 16-bit saturation of the positions is the saturating pack.
    __m128i X =
        _mm_packs_epi32(_mm_sra_epi32(ramp(baseX, stepX), count), _mm_sra_epi32(ramp(baseX + 4 * stepX, stepX), count));
    // Luma wraps where chroma saturates: a shifted sum of 40000 becomes 32767 here and is clamped
    // to the high edge, while shiftAndWrap would turn it into -25536 and so into the low edge.
    __m128i Y =
        _mm_packs_epi32(_mm_sra_epi32(ramp(baseY, stepY), count), _mm_sra_epi32(ramp(baseY + 4 * stepY, stepY), count));
    alignas(16) std::int16_t xi[8], yi[8];
    __m128i fx, fy;
    splitPositions(&X, 1, accuracy, -8, width - 1, xi, &fx);
    splitPositions(&Y, 1, accuracy, -8, height - 1, yi, &fy);
    interpolateRow(ref, refStride, xi, yi, &fx, &fy, 8, s, accuracy, rounding, dst + (y0 + row) * dstStride + x0);
  }
}

void gmcBilinear(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride, int fx, int fy,
                 int rounding) {
  const __m128i zero = _mm_setzero_si128();
  // The four weights add up to 256: fx = 4, fy = 8 gives 96, 32, 96, 32. fx and fy must lie in
  // 0..16 so that none is negative.
  const __m128i w00 = _mm_set1_epi16(static_cast<short>((16 - fx) * (16 - fy)));
  const __m128i w01 = _mm_set1_epi16(static_cast<short>(fx * (16 - fy)));
  const __m128i w10 = _mm_set1_epi16(static_cast<short>((16 - fx) * fy));
  const __m128i w11 = _mm_set1_epi16(static_cast<short>(fx * fy));
  const __m128i bias = _mm_set1_epi16(static_cast<short>(128 - rounding));
  auto row8 = [&](const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t* p = src + row * srcStride;
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(row8(p), w00), _mm_mullo_epi16(row8(p + 1), w01));
    // Nine columns and nine rows of src are read even when fx or fy is 0 and their weight
    // vanishes.
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(row8(p + srcStride), w10));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(row8(p + srcStride + 1), w11));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, bias), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + row * dstStride), _mm_packus_epi16(sum, sum));
  }
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
