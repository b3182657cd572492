// Motion compensation of P-VOP macroblocks (and of S-VOP macroblocks not predicted by global motion): the
// prediction of one macroblock from the reference picture into the picture being decoded, before the residual
// is added. Every vector, however large, is clamped so that all reads stay inside the reference's border of 16
// luma (8 chroma) samples; the quarter-pel operations also read one luma row and column beyond the clamped
// block, so a luma plane needs one readable row after its bottom border (the chroma planes that follow it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/dsp/kernel_table.h"
#include "decoder/recon/quarter_pel.h"

namespace nubra::recon {

// Three plane pointers of one picture, each at the top-left picture sample.
struct PlaneSet {
  std::uint8_t* y;
  std::uint8_t* u;
  std::uint8_t* v;
};

struct Vector {
  std::int16_t x;
  std::int16_t y;
};

// What the motion-compensation operations read, fixed for one VOP.
struct McSettings {
  const dsp::DecoderKernelTable* kernels = nullptr;
  int roundingType = 0;           // vop_rounding_type
  int quarterSample = 0;          // vectors in quarter-sample units
  int mcWidth = 0, mcHeight = 0;  // luma size the vectors are clamped against
  int encoderVersion = 0;         // 0, 311, 500, ...
  int referenceEnabled = 1;       // 0: every prediction is mid-grey
};

// One block operation. ref and dst address the top-left picture sample of their planes; (x, y) is the block's
// position in samples of that plane (field rows in field mode). When refStride equals dstStride the block is
// written at dst + y * dstStride + x; otherwise dst already addresses the block's first sample (prediction into a
// separate buffer). chroma: 1 for a chroma plane; field: 1 for field prediction (the caller doubles the strides;
// the 16-wide operation then predicts 8 rows, the 8-wide one 4).
using McBlockFn = void (*)(const McSettings& settings, const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                           int dstStride, int x, int y, int mvx, int mvy, int chroma, int field);

// Which operations a VOP has: grey fills (reference use off), quarter-sample luma (chroma stays half-sample), or
// half-sample luma and chroma.
enum class McKind : int { Grey, QuarterPel, HalfPel };

// The three operations of a VOP: 16x16 luma (16x8 in field mode), one 8x8 luma block, one 8x8 chroma block;
// and, where the VOP has them, the same three frame operations averaging their prediction p into the
// destination, dst = (dst + p + 1) >> 1, as the second direction of a bidirectional prediction.
struct McOperations {
  McKind kind = McKind::Grey;
  McBlockFn luma16 = nullptr;
  McBlockFn luma8 = nullptr;
  McBlockFn chroma8 = nullptr;
  McBlockFn luma16Average = nullptr;
  McBlockFn luma8Average = nullptr;
  McBlockFn chroma8Average = nullptr;
};

// The operations for the VOP: grey fills when reference use is off, quarter-pel luma with quarter-sample
// vectors, half-pel otherwise. A grey fill writes mid-grey over the block the prediction would have written (half
// its rows in field mode) and reads nothing. VOPs of rounding type 0 (B-VOPs) with reference use on have the
// averaging operations.
McOperations selectMcOperations(const McSettings& settings);

// The individual operations, for selection and tests.
void mcHalfPel16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPel8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPelAverage16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPelAverage8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcQuarterPel16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcQuarterPel8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcQuarterPelAverage16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int,
                           int);
void mcQuarterPelAverage8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int,
                          int);
void mcGrey16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcGrey8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);

// ---- frame predictions in line ----------------------------------------------------------------------------------
// The macroblock predictions call these for every frame (not field) block: a half- or quarter-sample block goes
// straight to its kernel (the clamp and the kernel choice of mcHalfPel* and mcQuarterPel*, made here), anything else
// through the VOP's operation. `average` asks for the averaging form (only VOPs that have the averaging operations). The
// destination rule of McBlockFn applies.

namespace detail {

inline std::uint8_t* destination(std::uint8_t* dst, int refStride, int dstStride, int x, int y) {
  return refStride == dstStride ? dst + y * dstStride + x : dst;
}

inline int clampTo(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// The half-sample block at clamped position (X, Y) in half samples: the kernel of its fraction.
inline void halfPelAt(dsp::HalfPelFn const (&set)[4], const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                      int dstStride, int X, int Y) {
  set[(X & 1) + 2 * (Y & 1)](ref + (Y >> 1) * refStride + (X >> 1), dst, refStride, dstStride);
}

// A frame luma block (16x16 or 8x8) with a half-sample vector: X clamped to -32..2W, Y to -32..2H.
template <int kSize>
inline void halfPelLuma(const McSettings& s, bool average, const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                        int dstStride, int x, int y, Vector v) {
  const auto& k = s.kernels->halfpel;
  const int X = clampTo(2 * x + v.x, -32, 2 * s.mcWidth), Y = clampTo(2 * y + v.y, -32, 2 * s.mcHeight);
  const auto& set = kSize == 16 ? (average ? k.average16x16 : k.block16x16[s.roundingType])
                                : (average ? k.average8x8 : k.block8x8[s.roundingType]);
  halfPelAt(set, ref, destination(dst, refStride, dstStride, x, y), refStride, dstStride, X, Y);
}

// A frame luma block (16x16 or 8x8) with a quarter-sample vector: X clamped to -64..4W, Y to -64..4H, in quarter
// samples (mcQuarterPel16 and mcQuarterPel8, and their averaging forms).
template <int kSize>
inline void quarterPelLuma(const McSettings& s, bool average, const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                           int dstStride, int x, int y, int mvx, int mvy) {
  const int X = clampTo(4 * x + mvx, -64, 4 * s.mcWidth), Y = clampTo(4 * y + mvy, -64, 4 * s.mcHeight);
  predictQuarterPel(*s.kernels, ref + (Y >> 2) * refStride + (X >> 2), refStride,
                    destination(dst, refStride, dstStride, x, y), dstStride, kSize, kSize, X & 3, Y & 3, s.roundingType,
                    s.encoderVersion >= 1 && s.encoderVersion <= 502, average);
}

}  // namespace detail

// A frame luma block of kSize x kSize (16 or 8).
template <int kSize>
inline void predictLuma(const McSettings& s, const McOperations& ops, bool average, const std::uint8_t* ref,
                        std::uint8_t* dst, int refStride, int dstStride, int x, int y, Vector v) {
  static_assert(kSize == 16 || kSize == 8);
  if (ops.kind == McKind::HalfPel) {
    detail::halfPelLuma<kSize>(s, average, ref, dst, refStride, dstStride, x, y, v);
  } else if (ops.kind == McKind::QuarterPel) {
    detail::quarterPelLuma<kSize>(s, average, ref, dst, refStride, dstStride, x, y, v.x, v.y);
  } else {
    const McBlockFn operation =
        kSize == 16 ? (average ? ops.luma16Average : ops.luma16) : (average ? ops.luma8Average : ops.luma8);
    operation(s, ref, dst, refStride, dstStride, x, y, v.x, v.y, 0, 0);
  }
}

// The U and V blocks of a frame prediction with one chroma vector (cx, cy): chroma is half-sample in half- and
// quarter-sample VOPs alike, so the clamp (X to -16..W, Y to -16..H) and the kernel are chosen once for both.
inline void predictChroma8Pair(const McSettings& s, const McOperations& ops, bool average, const std::uint8_t* refU,
                               const std::uint8_t* refV, std::uint8_t* dstU, std::uint8_t* dstV, int refStride,
                               int dstStride, int x, int y, int cx, int cy) {
  if (ops.kind == McKind::Grey) {
    ops.chroma8(s, refU, dstU, refStride, dstStride, x, y, cx, cy, 1, 0);
    ops.chroma8(s, refV, dstV, refStride, dstStride, x, y, cx, cy, 1, 0);
    return;
  }
  const auto& k = s.kernels->halfpel;
  const int X = detail::clampTo(2 * x + cx, -16, s.mcWidth), Y = detail::clampTo(2 * y + cy, -16, s.mcHeight);
  const auto& set = average ? k.average8x8 : k.block8x8[s.roundingType];
  const dsp::HalfPelFn kernel = set[(X & 1) + 2 * (Y & 1)];
  const std::ptrdiff_t offset = std::ptrdiff_t(Y >> 1) * refStride + (X >> 1);
  kernel(refU + offset, detail::destination(dstU, refStride, dstStride, x, y), refStride, dstStride);
  kernel(refV + offset, detail::destination(dstV, refStride, dstStride, x, y), refStride, dstStride);
}

// Whether, with half-sample vectors, the 16x16 luma prediction of the macroblock at (x, y) with vector v is the
// four 8x8 predictions of its blocks with v: so it is unless a clamp moves the macroblock's or a block's
// position, which differ near the border. Where so, each position is the vector's own, unclamped.
inline bool halfPelLumaBlocksUnclamped(const McSettings& s, int x, int y, Vector v) {
  const int X = 2 * x + v.x, Y = 2 * y + v.y;  // the frame luma clamp: -32..2W, -32..2H
  return X >= -32 && X + 16 <= 2 * s.mcWidth && Y >= -32 && Y + 16 <= 2 * s.mcHeight;
}

// The vectors of one inter macroblock.
struct MacroblockMotion {
  bool fourVectors = false;      // INTER4V: one vector per 8x8 luma block
  bool fieldPrediction = false;  // interlaced VOL and a field-predicted macroblock
  int topFieldSelect = 0;        // reference field of the top-field prediction (0 top, 1 bottom)
  int bottomFieldSelect = 0;
  Vector blocks[4] = {};  // block vectors; blocks[0] is the macroblock's vector
  Vector topField = {};
  Vector bottomField = {};
};

// Predicts the macroblock at (mbX, mbY) from ref into cur; chroma stride = luma stride / 2.
void predictMacroblockP(const McSettings& settings, const McOperations& ops, const PlaneSet& ref, const PlaneSet& cur,
                        int lumaStride, int mbX, int mbY, const MacroblockMotion& motion);

// Field prediction of one 16x16 luma area at (x, y): the top field from the reference field the top select names
// onto the even destination rows, the bottom field onto the odd ones.
void predictFieldLuma(const McSettings& settings, const McOperations& ops, const std::uint8_t* ref, int refStride,
                      std::uint8_t* dst, int dstStride, int topSelect, int bottomSelect, Vector top, Vector bottom,
                      int x, int y);
// The same for the 8x8 U and V areas at chroma position (x, y), with the chroma vectors of the two fields
// (chromaFieldVector: vertical components already in field rows, unlike the luma vectors above).
void predictFieldChroma(const McSettings& settings, const McOperations& ops, const PlaneSet& ref, int refStride,
                        const PlaneSet& dst, int dstStride, int topSelect, int bottomSelect, Vector top, Vector bottom,
                        int x, int y);

// Asks the processor for rows of a macroblock ahead of (mbX, mbY), chosen by dsp::prefetchTarget over the
// macroblocks of the motion-compensation size, in each of the pictures (luma stride given, chroma stride half of
// it): the samples of the next macroblocks, and the reference samples near them, are seldom in the cache.
template <int N>
void prefetchAhead(const McSettings& s, const PlaneSet* const (&pictures)[N], int lumaStride, int mbX, int mbY) {
  const dsp::PrefetchQuarterFn prefetch = s.kernels->prefetch.quarter;
  dsp::PrefetchTarget t;
  if (!prefetch || !dsp::prefetchTarget(mbX, mbY, (s.mcWidth + 15) >> 4, (s.mcHeight + 15) >> 4, &t)) return;
  const int chromaStride = lumaStride / 2;
  const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(16 * t.mbY + 4 * t.quarter) * lumaStride + 16 * t.mbX;
  const std::ptrdiff_t chroma = static_cast<std::ptrdiff_t>(8 * t.mbY + 2 * t.quarter) * chromaStride + 8 * t.mbX;
  const std::uint8_t* planes[3 * N];
  for (int k = 0; k < N; ++k) {
    planes[3 * k] = pictures[k]->y;
    planes[3 * k + 1] = pictures[k]->u;
    planes[3 * k + 2] = pictures[k]->v;
  }
  prefetch(planes, N, luma, chroma, lumaStride, chromaStride);
}

// A not-coded macroblock: copied from the co-located reference area, or mid-grey with reference use off.
void copyMacroblock(const McSettings& settings, const PlaneSet& ref, const PlaneSet& cur, int lumaStride, int mbX,
                    int mbY);

// Chrominance vector rules (per component v of a luma vector).
// One vector: (v >> 1) | (v & 1) in half-sample units. A quarter-sample component is first halved toward zero
// to a half-sample luma component and then takes that rule, whatever the codec version: any other rounding
// shifts the chroma of quarter-sample pictures away from the luma they belong to.
inline int chromaFromHalfSample(int v) { return (v >> 1) | (v & 1); }
inline int chromaFromQuarterSample(int v) { return chromaFromHalfSample(v / 2); }
// Field prediction: the chroma vector of one field comes from that field's own luma vector, with the one-vector
// rule applied to the vertical component in field rows. Luma field vectors keep their vertical component in frame
// rows (twice the field value), so it is halved first: rounding the doubled value instead would always be exact
// and a following halving would drop the half-sample position that the odd field values must keep. A
// quarter-sample vertical field component is then halved once more to half samples by an arithmetic shift (-1
// gives -1), not toward zero as the horizontal component and frame vectors are: the chroma of field-predicted
// macroblocks of interlaced quarter-sample streams is made so, in P- and B-VOPs alike.
Vector chromaFieldVector(Vector lumaField, int quarterSample);
// Four vectors: from the sum s of the four (quarter-sample components first halved toward
// zero), rounded with the table of sixteenths.
inline int chromaFromSum(int s) {
  constexpr int kSixteenths[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  const int magnitude = s < 0 ? -s : s;
  const int c = 2 * (magnitude / 16) + kSixteenths[magnitude % 16];
  return s < 0 ? -c : c;
}

}  // namespace nubra::recon
