/*
 * Builds the prediction of a macroblock by turning block positions and vectors into clamped
 * sub-sample positions, then running the kernel for the remaining fraction. A VOP's settings first
 * pick a set of operations. The macroblock code then sends frame blocks through the inline helpers
 * of the header and field blocks through the chosen operations with doubled strides. Luma is
 * written first, and the chroma vectors are derived from the same luma vectors. Nothing is kept
 * between calls, so the settings and the operations passed together must describe the same VOP.
 */
#include "decoder/recon/mc_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decoder/recon/quarter_pel.h"

namespace nubra::recon {

namespace {

using detail::destination;

// Clamp bounds in vector units (half or quarter samples) for one operation.
struct Bounds {
  // The limits apply to the block's absolute position (such as 2 * x + mvx), not to the vector
  // alone, and both ends are allowed values.
  int minX, maxX, minY, maxY;
};

int clampTo(int v, int low, int high) { return std::clamp(v, low, high); }

// Splits the clamped position into a whole sample and a half-sample fraction. With x = 16 and mvx
// = -5, X is 27: the source column is 13 and the fraction 1. The shift rounds down, so negative
// positions work too: -5 gives column -3 plus a half. In the kernel index, bit 0 is the horizontal
// half and bit 1 the vertical one.
void halfPelBlock(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x, int y, int mvx,
                  int mvy, const Bounds& b, dsp::HalfPelFn const (&set)[4]) {
  const int X = clampTo(2 * x + mvx, b.minX, b.maxX);
  const int Y = clampTo(2 * y + mvy, b.minY, b.maxY);
  const std::uint8_t* src = ref + (Y >> 1) * refStride + (X >> 1);
  set[(X & 1) + 2 * (Y & 1)](src, destination(dst, refStride, dstStride, x, y), refStride, dstStride);
}

// The same split in quarter samples: x = 8 and mvx = -3 give X = 29, which is column 7 and
// fraction 1. The block size is passed in because a field block is 16x8.
void quarterPelBlock(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride,
                     int x, int y, int mvx, int mvy, const Bounds& b, int w, int h) {
  const int X = clampTo(4 * x + mvx, b.minX, b.maxX);
  const int Y = clampTo(4 * y + mvy, b.minY, b.maxY);
  const std::uint8_t* src = ref + (Y >> 2) * refStride + (X >> 2);
  // Version 0 falls outside this range and so takes the other composition, like versions above
  // 502.
  const bool oldComposition = s.encoderVersion >= 1 && s.encoderVersion <= 502;
  predictQuarterPel(*s.kernels, src, refStride, destination(dst, refStride, dstStride, x, y), dstStride, w, h, X & 3,
                    Y & 3, s.roundingType, oldComposition);
}

// The row count is separate from the width because a field fill covers half the rows, with a
// stride that already skips the other field.
void fillGrey(std::uint8_t* dst, int stride, int size, int rows) {
  for (int row = 0; row < rows; ++row) std::memset(dst + row * stride, 128, static_cast<std::size_t>(size));
}

void fillGrey(std::uint8_t* dst, int stride, int size) { fillGrey(dst, stride, size, size); }

// Arithmetic shift right by one of a vector component, as the field operations halve vertical components.
int halve(int v) { return v >> 1; }

// The clamp of a frame luma block's half-sample position, whatever the block's size.
Bounds frameLumaBounds(const McSettings& s) { return {-32, 2 * s.mcWidth, -32, 2 * s.mcHeight}; }

}  // namespace

void mcHalfPel16(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x,
                 int y, int mvx, int mvy, int /*chroma*/, int field) {
  const int W = s.mcWidth, H = s.mcHeight;
  // In field mode y and mvy count field rows, so the vertical limits are half the frame ones. For
  // H = 288 a frame block may start at rows -16 to 288, a field block at field rows -8 to 144.
  const Bounds b = field ? Bounds{-32, 2 * W, -16, H} : frameLumaBounds(s);
  const auto& k = s.kernels->halfpel;
  halfPelBlock(ref, dst, refStride, dstStride, x, y, mvx, mvy, b,
               field ? k.block16x8[s.roundingType] : k.block16x16[s.roundingType]);
}

namespace {

// The clamp of an 8x8 block's half-sample position.
Bounds block8Bounds(const McSettings& s, int chroma, int field) {
  const int W = s.mcWidth, H = s.mcHeight;
  if (!chroma) return frameLumaBounds(s);
  // A chroma plane has half the luma size, so W in half samples is its full width: for W = 352 the
  // block may start at columns -8 to 176. Field mode halves the vertical range once more.
  return field ? Bounds{-16, W, -8, H / 2} : Bounds{-16, W, -16, H};
}

}  // namespace

void mcHalfPel8(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x,
                int y, int mvx, int mvy, int chroma, int field) {
  const auto& k = s.kernels->halfpel;
  halfPelBlock(ref, dst, refStride, dstStride, x, y, mvx, mvy, block8Bounds(s, chroma, field),
               field ? k.block8x4[s.roundingType] : k.block8x8[s.roundingType]);
}

void mcHalfPelAverage16(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride,
                        int x, int y, int mvx, int mvy, int /*chroma*/, int /*field*/) {
  // The averaging kernels are not indexed by rounding type, which fits because selectMcOperations
  // offers them only for type 0.
  halfPelBlock(ref, dst, refStride, dstStride, x, y, mvx, mvy, frameLumaBounds(s), s.kernels->halfpel.average16x16);
}

void mcHalfPelAverage8(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride,
                       int x, int y, int mvx, int mvy, int chroma, int /*field*/) {
  halfPelBlock(ref, dst, refStride, dstStride, x, y, mvx, mvy, block8Bounds(s, chroma, 0),
               s.kernels->halfpel.average8x8);
}

void mcQuarterPel16(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride,
                    int x, int y, int mvx, int mvy, int /*chroma*/, int field) {
  if (!field) {
    detail::quarterPelLuma<16>(s, false, ref, dst, refStride, dstStride, x, y, mvx, mvy);
    return;
  }
  // A field: 8 rows of the doubled stride, vertical positions clamped in field rows.
  const Bounds b{-64, 4 * s.mcWidth, -32, 2 * s.mcHeight};
  // Horizontally the limit is still 16 samples outside the picture (-64 / 4), but vertically -32 /
  // 4 is 8 field rows.
  quarterPelBlock(s, ref, dst, refStride, dstStride, x, y, mvx, mvy, b, 16, 8);
}

void mcQuarterPel8(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x,
                   int y, int mvx, int mvy, int /*chroma*/, int /*field*/) {
  // The chroma and field arguments are ignored: chroma of quarter-sample VOPs goes to mcHalfPel8,
  // and field luma goes through the 16-wide operation.
  detail::quarterPelLuma<8>(s, false, ref, dst, refStride, dstStride, x, y, mvx, mvy);
}

void mcQuarterPelAverage16(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                           int dstStride, int x, int y, int mvx, int mvy, int /*chroma*/, int /*field*/) {
  detail::quarterPelLuma<16>(s, true, ref, dst, refStride, dstStride, x, y, mvx, mvy);
}

void mcQuarterPelAverage8(const McSettings& s, const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride,
                          int x, int y, int mvx, int mvy, int /*chroma*/, int /*field*/) {
  detail::quarterPelLuma<8>(s, true, ref, dst, refStride, dstStride, x, y, mvx, mvy);
}

// A field prediction covers one field of the block: half its rows at the doubled stride, like the prediction
// the fill stands for (a whole block would run past a prediction buffer).
void mcGrey16(const McSettings&, const std::uint8_t*, std::uint8_t* dst, int refStride, int dstStride, int x, int y,
              int, int, int, int field) {
  // refStride serves only to decide whether dst still needs the block offset, so the fill lands
  // exactly where a real prediction would.
  fillGrey(destination(dst, refStride, dstStride, x, y), dstStride, 16, field ? 8 : 16);
}

void mcGrey8(const McSettings&, const std::uint8_t*, std::uint8_t* dst, int refStride, int dstStride, int x, int y, int,
             int, int, int field) {
  fillGrey(destination(dst, refStride, dstStride, x, y), dstStride, 8, field ? 4 : 8);
}

McOperations selectMcOperations(const McSettings& s) {
  // Reference use is tested first, so it overrides the vector precision. The averaging members
  // stay null here and in the two branches for a nonzero rounding type, so no caller may ask for
  // averaging with those sets.
  if (!s.referenceEnabled) return {McKind::Grey, mcGrey16, mcGrey8, mcGrey8};
  if (s.quarterSample && s.roundingType != 0) return {McKind::QuarterPel, mcQuarterPel16, mcQuarterPel8, mcHalfPel8};
  if (s.quarterSample) {
    // Luma uses quarter-sample operations while both chroma entries stay half-sample, matching the
    // units of the derived chroma vectors.
    return {McKind::QuarterPel,    mcQuarterPel16,       mcQuarterPel8,    mcHalfPel8,
            mcQuarterPelAverage16, mcQuarterPelAverage8, mcHalfPelAverage8};
  }
  if (s.roundingType != 0) return {McKind::HalfPel, mcHalfPel16, mcHalfPel8, mcHalfPel8};
  return {McKind::HalfPel,    mcHalfPel16,       mcHalfPel8,       mcHalfPel8,
          mcHalfPelAverage16, mcHalfPelAverage8, mcHalfPelAverage8};
}

// For the luma field vector (5, 6), half-sample units give (3, 1): 5 becomes 2 | 1, and 6 is
// halved to 3, then 1 | 1. In quarter-sample units the result is (1, 1).
Vector chromaFieldVector(Vector lumaField, int quarterSample) {
  const int fieldY = halve(lumaField.y);
  if (!quarterSample) {
    return {static_cast<std::int16_t>(chromaFromHalfSample(lumaField.x)),
            static_cast<std::int16_t>(chromaFromHalfSample(fieldY))};
  }
  return {static_cast<std::int16_t>(chromaFromQuarterSample(lumaField.x)),
          static_cast<std::int16_t>(chromaFromHalfSample(halve(fieldY)))};
}

void predictFieldLuma(const McSettings& s, const McOperations& ops, const std::uint8_t* ref, int refStride,
                      std::uint8_t* dst, int dstStride, int topSelect, int bottomSelect, Vector top, Vector bottom,
                      int x, int y) {
  // Starting one row down selects the bottom reference field, and the doubled stride then stays in
  // it. The position y / 2 is in field rows: y = 16 becomes row 8, which at twice the stride is
  // frame row 16 again. Doubling both strides keeps them equal or unequal, so the destination rule
  // still holds.
  ops.luma16(s, ref + (topSelect ? refStride : 0), dst, 2 * refStride, 2 * dstStride, x, y / 2, top.x, halve(top.y), 0,
             1);
  ops.luma16(s, ref + (bottomSelect ? refStride : 0), dst + dstStride, 2 * refStride, 2 * dstStride, x, y / 2, bottom.x,
             halve(bottom.y), 0, 1);
}

void predictFieldChroma(const McSettings& s, const McOperations& ops, const PlaneSet& ref, int refStride,
                        const PlaneSet& dst, int dstStride, int topSelect, int bottomSelect, Vector top, Vector bottom,
                        int x, int y) {
  for (auto plane : {&PlaneSet::u, &PlaneSet::v}) {
    const std::uint8_t* r = ref.*plane;
    std::uint8_t* d = dst.*plane;
    // The vertical components are passed unhalved, since chromaFieldVector has already brought
    // them to field rows. Halving again would shift the chroma.
    ops.chroma8(s, r + (topSelect ? refStride : 0), d, 2 * refStride, 2 * dstStride, x, y / 2, top.x, top.y, 1, 1);
    ops.chroma8(s, r + (bottomSelect ? refStride : 0), d + dstStride, 2 * refStride, 2 * dstStride, x, y / 2, bottom.x,
                bottom.y, 1, 1);
  }
}

void predictMacroblockP(const McSettings& s, const McOperations& ops, const PlaneSet& ref, const PlaneSet& cur,
                        int lumaStride, int mbX, int mbY, const MacroblockMotion& m) {
  // Only a cache hint: the prediction does not depend on it.
  prefetchAhead(s, {&ref, &cur}, lumaStride, mbX, mbY);
  const int x = 16 * mbX, y = 16 * mbY;
  const int chromaStride = lumaStride / 2;
  // Four vectors take precedence over field prediction. The chroma code below repeats this order,
  // so luma and chroma cannot follow different modes.
  if (m.fourVectors) {
    for (int b = 0; b < 4; ++b) {
      // Bit 0 of b picks the column and bit 1 the row, so block 3 is at (x + 8, y + 8). The
      // strides are equal, so the block offset is added to cur.
      predictLuma<8>(s, ops, false, ref.y, cur.y, lumaStride, lumaStride, x + 8 * (b & 1), y + 8 * ((b >> 1) & 1),
                     m.blocks[b]);
    }
  } else if (m.fieldPrediction) {
    predictFieldLuma(s, ops, ref.y, lumaStride, cur.y, lumaStride, m.topFieldSelect, m.bottomFieldSelect, m.topField,
                     m.bottomField, x, y);
  } else {
    predictLuma<16>(s, ops, false, ref.y, cur.y, lumaStride, lumaStride, x, y, m.blocks[0]);
  }

  int cx, cy;
  if (m.fieldPrediction && !m.fourVectors) {
    predictFieldChroma(s, ops, ref, chromaStride, cur, chromaStride, m.topFieldSelect, m.bottomFieldSelect,
                       chromaFieldVector(m.topField, s.quarterSample),
                       chromaFieldVector(m.bottomField, s.quarterSample), x / 2, y / 2);
    return;
  }
  if (m.fourVectors) {
    int sx = 0, sy = 0;
    for (const Vector& v : m.blocks) {
      // Each component is halved before summing, because halving the sum can round differently.
      // Four components of 7 give 4 * 3 = 12 and a chroma value of 1, while 28 / 2 = 14 would give
      // 2.
      sx += s.quarterSample ? v.x / 2 : v.x;
      sy += s.quarterSample ? v.y / 2 : v.y;
    }
    cx = chromaFromSum(sx);
    cy = chromaFromSum(sy);
  } else if (s.quarterSample) {
    // The unit matters here: a component of 7 gives 1 in quarter samples (7 / 2 = 3, then 1 | 1)
    // but 3 in half samples.
    cx = chromaFromQuarterSample(m.blocks[0].x);
    cy = chromaFromQuarterSample(m.blocks[0].y);
  } else {
    cx = chromaFromHalfSample(m.blocks[0].x);
    cy = chromaFromHalfSample(m.blocks[0].y);
  }
  predictChroma8Pair(s, ops, false, ref.u, ref.v, cur.u, cur.v, chromaStride, chromaStride, x / 2, y / 2, cx, cy);
}

void copyMacroblock(const McSettings& s, const PlaneSet& ref, const PlaneSet& cur, int lumaStride, int mbX, int mbY) {
  prefetchAhead(s, {&ref, &cur}, lumaStride, mbX, mbY);
  const int chromaStride = lumaStride / 2;
  std::uint8_t* y = cur.y + 16 * mbY * lumaStride + 16 * mbX;
  std::uint8_t* u = cur.u + 8 * mbY * chromaStride + 8 * mbX;
  std::uint8_t* v = cur.v + 8 * mbY * chromaStride + 8 * mbX;
  // This test comes before any read of ref, so the grey case never touches the reference planes.
  if (!s.referenceEnabled) {
    fillGrey(y, lumaStride, 16);
    fillGrey(u, chromaStride, 8);
    fillGrey(v, chromaStride, 8);
    return;
  }
  const auto& k = s.kernels->halfpel;
  k.copyNotCoded16x16(ref.y + 16 * mbY * lumaStride + 16 * mbX, y, lumaStride, lumaStride);
  // With no vector there is no fraction to round, so the rounding type 0 set is used whatever the
  // VOP's type, and no position is clamped.
  k.block8x8[0][dsp::kHalfPelCopy](ref.u + 8 * mbY * chromaStride + 8 * mbX, u, chromaStride, chromaStride);
  k.block8x8[0][dsp::kHalfPelCopy](ref.v + 8 * mbY * chromaStride + 8 * mbX, v, chromaStride, chromaStride);
}

}  // namespace nubra::recon
