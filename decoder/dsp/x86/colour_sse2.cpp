/*
 * Converts planar luma with half-width chroma to RGB or packed YUV, 16 pixels at a time, applying
 * brightness, contrast and saturation on the way. installColourSse2 puts instances of convertSse2
 * into the kernel table; an instance lets colour::forEachRow walk the picture and handles each row
 * it is given in rgbRow or yuvRow. RGB rows go through rgbLanes, which leaves its sums unlimited
 * so that the store step can dither first and clamp afterwards. Pixels after the last full group
 * of 16 go to colour::portableRow, so the vector arithmetic has to agree with it exactly, or a
 * seam would show near the right edge.
 */
#include "decoder/dsp/x86/colour_sse2.h"

#include "decoder/dsp/colour_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nubra::dsp::x86 {

#if defined(__SSE2__)

namespace {

using colour::SourceRow;

// ((x × scale) >> 8) in 32-bit precision, for |x| ≤ 255 and scales that fit 16 bits.
inline __m128i mulShift8(__m128i x, __m128i scale) {
  // The low and high halves of the signed product, interleaved, form the full 32-bit value; a
  // 16-bit product alone would wrap, as 127 × 384 = 48768 already does.
  const __m128i lo = _mm_mullo_epi16(x, scale);
  const __m128i hi = _mm_mulhi_epi16(x, scale);
  // The arithmetic shift rounds toward minus infinity: x = -3 with scale 128 gives -384 >> 8 = -2.
  // Within the stated ranges the result stays below 32767 in magnitude, so the pack never
  // saturates.
  return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8), _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8));
}

// (((x − 128) × scale) >> 8) + offset, limited to low..high, on 16-bit lanes.
inline __m128i adjustSamples(__m128i x, __m128i scale, __m128i offset, __m128i low, __m128i high) {
  // Scaling pivots on 128, so a mid-range sample stays put whatever the scale, and 256 means
  // unchanged. With x = 200, scale 384 and offset 128: 72 × 384 >> 8 = 108, plus 128 gives 236.
  const __m128i centred = _mm_sub_epi16(x, _mm_set1_epi16(128));
  return _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(mulShift8(centred, scale), offset), low), high);
}

// One chroma table term, exactly: sign × max(0, (m × |d| + a) >> 10), with the addend a chosen by the sign of the
// term (the tables round half up on one side of zero and toward zero on the other).
struct ChromaCoefficient {
  // Slope in units of 1/1024, always stored positive: 1640 stands for about 1.60. The direction is
  // in positiveSlope.
  int16_t m;
  int16_t addPositive;  // addend where the term is not negative
  int16_t addNegative;  // addend where the term is negative
  // True where the term has the sign of d, false where it has the opposite sign, as for both green
  // terms.
  bool positiveSlope;
};
// Worked for red: d = 1 gives (1640 + 532) >> 10 = 2, while d = -1 gives (1640 - 492) >> 10 = 1,
// negated to -1. The two addends are therefore not interchangeable.
constexpr ChromaCoefficient kRed{1640, 532, -492, true};
constexpr ChromaCoefficient kGreenV{835, 548, -476, false};
constexpr ChromaCoefficient kGreenU{402, 509, -515, false};
constexpr ChromaCoefficient kBlue{2074, 509, -515, true};

// Computes the magnitude first and puts the sign on last, so that the shift rounds the magnitude
// and not the signed value. Expects d in -112..112, as rgbLanes limits it; the largest term is
// then 227 (blue) and the pack to 16 bits is exact.
inline __m128i chromaTerm(__m128i d, const ChromaCoefficient& c) {
  const __m128i zero = _mm_setzero_si128();
  // All ones in lanes whose term will be negative. d = 0 fails both comparisons, takes addPositive
  // and yields 0.
  const __m128i negative = c.positiveSlope ? _mm_cmplt_epi16(d, zero) : _mm_cmpgt_epi16(d, zero);
  const __m128i magnitude = _mm_max_epi16(d, _mm_sub_epi16(zero, d));
  const __m128i add = _mm_or_si128(_mm_and_si128(negative, _mm_set1_epi16(c.addNegative)),
                                   _mm_andnot_si128(negative, _mm_set1_epi16(c.addPositive)));
  const __m128i one = _mm_set1_epi16(1);
  const __m128i m = _mm_set1_epi16(c.m);
  // Pairing (|d|, 1) with (m, add) makes one multiply-add yield m × |d| + add in 32 bits; 2074 ×
  // 112 would not fit 16.
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(magnitude, one), _mm_unpacklo_epi16(m, add));
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(magnitude, one), _mm_unpackhi_epi16(m, add));
  __m128i term = _mm_packs_epi32(_mm_srai_epi32(lo, 10), _mm_srai_epi32(hi, 10));
  // A small |d| with a negative addend can fall below zero: for kGreenU, d = 1 gives (402 - 515)
  // >> 10 = -1. Without this limit the negation below would turn it into +1.
  term = _mm_max_epi16(term, zero);
  // Two's complement negation under the mask: x ^ -1 minus -1 is -x, and x ^ 0 minus 0 is x.
  return _mm_sub_epi16(_mm_xor_si128(term, negative), negative);
}

// R, G, B of 16 pixels as two halves of 16-bit lanes, not yet limited to 0..255.
struct RgbLanes {
  // Index 0 holds pixels 0..7, index 1 pixels 8..15.
  __m128i r[2], g[2], b[2];
};

// Reads 16 luma bytes at x and 8 bytes of each chroma plane at x / 2, so x must be even and all 16
// pixels must exist. The chroma terms are computed once for 8 samples and then shared by pixel
// pairs.
inline RgbLanes rgbLanes(const SourceRow& src, int x, const ColorAdjust& a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.y + x));
  const __m128i u16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.u + x / 2)), zero);
  const __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.v + x / 2)), zero);
  const __m128i saturation = _mm_set1_epi16(static_cast<int16_t>(a.saturation));
  // Chroma is limited to 16..240 while still centred on zero, hence -112..112.
  const __m128i chromaLow = _mm_set1_epi16(16 - 128);
  const __m128i chromaHigh = _mm_set1_epi16(240 - 128);
  // Adjusted chroma minus 128, the tables' argument.
  const __m128i du = adjustSamples(u16, saturation, zero, chromaLow, chromaHigh);
  const __m128i dv = adjustSamples(v16, saturation, zero, chromaLow, chromaHigh);
  const __m128i red = chromaTerm(dv, kRed);
  const __m128i green = _mm_add_epi16(chromaTerm(dv, kGreenV), chromaTerm(du, kGreenU));
  const __m128i blue = chromaTerm(du, kBlue);

  const __m128i contrast = _mm_set1_epi16(static_cast<int16_t>(a.contrast));
  // Adds back the 128 that adjustSamples takes off and removes the black level of 16 in the same
  // step.
  const __m128i lumaOffset = _mm_set1_epi16(static_cast<int16_t>(128 + a.brightness - 16));
  const __m128i lumaHigh = _mm_set1_epi16(235 - 16);
  RgbLanes out;
  for (int half = 0; half < 2; ++half) {
    const __m128i y16 = half == 0 ? _mm_unpacklo_epi8(y8, zero) : _mm_unpackhi_epi8(y8, zero);
    // Adjusted luma minus 16, then the luma table: v + (v × 11084) >> 16 equals it for 0..219.
    const __m128i v = adjustSamples(y16, contrast, lumaOffset, zero, lumaHigh);
    // Top of the range: v = 219 gives 219 + 37 = 256, one above a byte, which the clamp in the
    // store step brings to 255.
    const __m128i l = _mm_add_epi16(v, _mm_mulhi_epu16(v, _mm_set1_epi16(11084)));
    // Doubling each chroma lane gives both pixels of a pair the same term; the low half serves
    // pixels 0..7, the high half 8..15.
    const __m128i rc = half == 0 ? _mm_unpacklo_epi16(red, red) : _mm_unpackhi_epi16(red, red);
    const __m128i gc = half == 0 ? _mm_unpacklo_epi16(green, green) : _mm_unpackhi_epi16(green, green);
    const __m128i bc = half == 0 ? _mm_unpacklo_epi16(blue, blue) : _mm_unpackhi_epi16(blue, blue);
    out.r[half] = _mm_add_epi16(l, rc);
    out.g[half] = _mm_add_epi16(l, gc);
    out.b[half] = _mm_add_epi16(l, bc);
  }
  return out;
}

template <OutputFormat F>
void storeRgb(const RgbLanes& p, uint8_t* d) {
  // The unsigned saturating pack is the clamp to 0..255 for these formats.
  const __m128i r = _mm_packus_epi16(p.r[0], p.r[1]);
  const __m128i g = _mm_packus_epi16(p.g[0], p.g[1]);
  const __m128i b = _mm_packus_epi16(p.b[0], p.b[1]);
  // Memory order is B, G, R for Rgb32 and Rgb24 and R, G, B for the Abgr formats; the fourth byte
  // of the 32-bit pixels is 0xFF.
  constexpr bool bgr = F == OutputFormat::Rgb32 || F == OutputFormat::Rgb24;
  const __m128i first = bgr ? b : r;
  const __m128i third = bgr ? r : b;
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i fgLo = _mm_unpacklo_epi8(first, g);
  const __m128i fgHi = _mm_unpackhi_epi8(first, g);
  const __m128i taLo = _mm_unpacklo_epi8(third, alpha);
  const __m128i taHi = _mm_unpackhi_epi8(third, alpha);
  const __m128i px[4] = {_mm_unpacklo_epi16(fgLo, taLo), _mm_unpackhi_epi16(fgLo, taLo), _mm_unpacklo_epi16(fgHi, taHi),
                         _mm_unpackhi_epi16(fgHi, taHi)};
  if constexpr (F == OutputFormat::Rgb32 || F == OutputFormat::Abgr32) {
    for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), px[i]);
  } else {
    // Three bytes per pixel: drop every fourth byte of the 32-bit pixels.
    alignas(16) uint8_t wide[64];
    // Going through a local buffer keeps the output to exactly 48 bytes; storing the wide pixels
    // in dst would overrun the group.
    for (int i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(wide + 16 * i), px[i]);
    for (int i = 0; i < 16; ++i) {
      d[3 * i] = wide[4 * i];
      d[3 * i + 1] = wide[4 * i + 1];
      d[3 * i + 2] = wide[4 * i + 2];
    }
  }
}

// Packs 16 pixels into 16-bit words, dithered when offset is not negative. A negative offset
// leaves the dither at zero, and a.dither is then not dereferenced here.
template <OutputFormat F>
void store16(const RgbLanes& p, uint8_t* d, const ColorAdjust& a, int offset, int x) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i max = _mm_set1_epi16(255);
  __m128i dither[2] = {zero, zero};
  if (offset >= 0) {
    // The start wraps by masking, which needs kTableSize to be a power of two. The 16 bytes are
    // then read straight on without wrapping, so the table has to continue for 15 bytes after the
    // last possible start.
    const __m128i entries = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(a.dither->table.data() + ((offset + x) & (DitherSource::kTableSize - 1))));
    dither[0] = _mm_unpacklo_epi8(entries, zero);
    dither[1] = _mm_unpackhi_epi8(entries, zero);
  }
  for (int half = 0; half < 2; ++half) {
    // Green keeps six bits in 565, a step of 4 instead of 8, so it takes half the dither.
    const __m128i dg = F == OutputFormat::Rgb565 ? _mm_srli_epi16(dither[half], 1) : dither[half];
    // Dither goes onto the unlimited sum: -3 with dither 5 gives 2, where clamping first would
    // give 5. The clamp must still come before the packing, since a value above 255 would lose its
    // high bits in the masks or spill from blue into green.
    const __m128i r = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p.r[half], dither[half]), zero), max);
    const __m128i g = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p.g[half], dg), zero), max);
    const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p.b[half], dither[half]), zero), max);
    __m128i word;
    if constexpr (F == OutputFormat::Rgb565) {
      // Example: r = 255, g = 128, b = 64 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
      word =
          _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                       _mm_or_si128(_mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3), _mm_srli_epi16(b, 3)));
    } else {
      // Five bits each with the top bit clear: the same sample gives 0x7C00 | 0x0200 | 0x0008 =
      // 0x7E08.
      word =
          _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 7),
                       _mm_or_si128(_mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xF8)), 2), _mm_srli_epi16(b, 3)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * half), word);
  }
}

// Handles full groups of 16 and leaves the rest to the portable row: a width of 730 takes 45
// groups and then 10 pixels from x = 720. The same offset is passed on, so the dither pattern
// continues across the join.
template <OutputFormat F>
void rgbRow(const SourceRow& src, uint8_t* dstRow, int width, const ColorAdjust& a, int offset) {
  constexpr int bpp = F == OutputFormat::Rgb32 || F == OutputFormat::Abgr32   ? 4
                      : F == OutputFormat::Rgb24 || F == OutputFormat::Abgr24 ? 3
                                                                              : 2;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const RgbLanes p = rgbLanes(src, x, a);
    if constexpr (bpp == 2) {
      store16<F>(p, dstRow + x * bpp, a, offset, x);
    } else {
      storeRgb<F>(p, dstRow + x * bpp);
    }
  }
  if (x < width) colour::portableRow(F, src, dstRow, x, width, a, offset);
}

// Repacks without a colour matrix, so luma and chroma keep the full 0..255 range here, unlike the
// limits in rgbLanes.
template <OutputFormat F>
void yuvRow(const SourceRow& src, uint8_t* dstRow, int width, const ColorAdjust& a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i max = _mm_set1_epi16(255);
  const __m128i contrast = _mm_set1_epi16(static_cast<int16_t>(a.contrast));
  const __m128i saturation = _mm_set1_epi16(static_cast<int16_t>(a.saturation));
  const __m128i lumaOffset = _mm_set1_epi16(static_cast<int16_t>(128 + a.brightness));
  const __m128i chromaOffset = _mm_set1_epi16(128);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.y + x));
    const __m128i u16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.u + x / 2)), zero);
    const __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.v + x / 2)), zero);
    const __m128i yLo = adjustSamples(_mm_unpacklo_epi8(y8, zero), contrast, lumaOffset, zero, max);
    const __m128i yHi = adjustSamples(_mm_unpackhi_epi8(y8, zero), contrast, lumaOffset, zero, max);
    const __m128i yy = _mm_packus_epi16(yLo, yHi);
    const __m128i uu = adjustSamples(u16, saturation, chromaOffset, zero, max);
    const __m128i vv = adjustSamples(v16, saturation, chromaOffset, zero, max);
    // Alternates U and V bytes, one pair for every two pixels, ready to interleave with the luma.
    const __m128i uv = _mm_unpacklo_epi8(_mm_packus_epi16(uu, zero), _mm_packus_epi16(vv, zero));
    __m128i* d = reinterpret_cast<__m128i*>(dstRow + 2 * x);
    // Yuy2 bytes run Y U Y V; the other order is U Y V Y. Both write 32 bytes for 16 pixels.
    if constexpr (F == OutputFormat::Yuy2) {
      _mm_storeu_si128(d, _mm_unpacklo_epi8(yy, uv));
      _mm_storeu_si128(d + 1, _mm_unpackhi_epi8(yy, uv));
    } else {
      _mm_storeu_si128(d, _mm_unpacklo_epi8(uv, yy));
      _mm_storeu_si128(d + 1, _mm_unpackhi_epi8(uv, yy));
    }
  }
  // An offset of -1 stands for no dither.
  if (x < width) colour::portableRow(F, src, dstRow, x, width, a, -1);
}

// The format is a template argument, so the choice of row function costs nothing per row; the YUV
// branch ignores the dither offset.
template <OutputFormat F>
void convertSse2(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride, uint8_t* dst,
                 int width, int height, int dstStride, const ColorAdjust& adjust) {
  colour::forEachRow(F, y, yStride, u, v, uvStride, dst, width, height, dstStride, adjust,
                     [&](const SourceRow& src, uint8_t* row, int offset) {
                       if constexpr (F == OutputFormat::Yuy2 || F == OutputFormat::Uyvy) {
                         yuvRow<F>(src, row, width, adjust);
                       } else {
                         rgbRow<F>(src, row, width, adjust, offset);
                       }
                     });
}

}  // namespace

// Overwrites only the entries it has members for and leaves the others as they were, so the table
// must be filled with the portable members before this call, not after it.
void installColourSse2(ColourKernels& kernels, KernelLevel) {
  auto vectorBoth = [&](OutputFormat f, ColourConverter member) {
    kernels.formats[static_cast<int>(f)].picture = member;
    kernels.formats[static_cast<int>(f)].macroblock = member;
  };
  vectorBoth(OutputFormat::Rgb32, &convertSse2<OutputFormat::Rgb32>);
  vectorBoth(OutputFormat::Abgr32, &convertSse2<OutputFormat::Abgr32>);
  vectorBoth(OutputFormat::Rgb24, &convertSse2<OutputFormat::Rgb24>);
  vectorBoth(OutputFormat::Abgr24, &convertSse2<OutputFormat::Abgr24>);
  // The 16-bit formats have no block member of their own: the picture member serves both roles.
  vectorBoth(OutputFormat::Rgb555, &convertSse2<OutputFormat::Rgb555>);
  vectorBoth(OutputFormat::Rgb565, &convertSse2<OutputFormat::Rgb565>);
  // Packed YUV: YUY2 has a vector block member only; UYVY stays portable.
  kernels.formats[static_cast<int>(OutputFormat::Yuy2)].macroblock = &convertSse2<OutputFormat::Yuy2>;
}

#else

// Without SSE2 the table is left untouched, so the caller needs no condition of its own.
void installColourSse2(ColourKernels&, KernelLevel) {}

#endif

}  // namespace nubra::dsp::x86
