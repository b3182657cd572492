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
  QuarterPelScratch* scratch = nullptr;  // needed with quarter-sample vectors
  int roundingType = 0;                  // vop_rounding_type
  int quarterSample = 0;                 // vectors in quarter-sample units
  int mcWidth = 0, mcHeight = 0;         // luma size the vectors are clamped against
  int encoderVersion = 0;                // 0, 311, 500, ...
  int referenceEnabled = 1;              // 0: every prediction is mid-grey
};

// One block operation. ref and dst address the top-left picture sample of their planes; (x, y) is the block's
// position in samples of that plane (field rows in field mode). When refStride equals dstStride the block is
// written at dst + y * dstStride + x; otherwise dst already addresses the block's first sample (prediction into a
// separate buffer). chroma: 1 for a chroma plane; field: 1 for field prediction (the caller doubles the strides;
// the 16-wide operation then predicts 8 rows, the 8-wide one 4).
using McBlockFn = void (*)(const McSettings& settings, const std::uint8_t* ref, std::uint8_t* dst, int refStride,
                           int dstStride, int x, int y, int mvx, int mvy, int chroma, int field);

// The three operations of a VOP: 16x16 luma (16x8 in field mode), one 8x8 luma block, one 8x8 chroma block;
// and, where the VOP has them, the same three frame operations averaging their prediction p into the
// destination, dst = (dst + p + 1) >> 1, as the second direction of a bidirectional prediction.
struct McOperations {
  McBlockFn luma16 = nullptr;
  McBlockFn luma8 = nullptr;
  McBlockFn chroma8 = nullptr;
  McBlockFn luma16Average = nullptr;
  McBlockFn luma8Average = nullptr;
  McBlockFn chroma8Average = nullptr;
};

// The operations for the VOP: grey fills when reference use is off, quarter-pel luma with quarter-sample
// vectors, half-pel otherwise. A grey fill writes mid-grey over the block the prediction would have written (half
// its rows in field mode) and reads nothing. Only half-sample VOPs of rounding type 0 (B-VOPs) have the averaging
// operations.
McOperations selectMcOperations(const McSettings& settings);

// The individual operations, for selection and tests.
void mcHalfPel16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPel8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPelAverage16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcHalfPelAverage8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcQuarterPel16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcQuarterPel8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcGrey16(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);
void mcGrey8(const McSettings&, const std::uint8_t*, std::uint8_t*, int, int, int, int, int, int, int, int);

// Whether, with half-sample vectors, the 16x16 luma prediction of the macroblock at (x, y) with vector v is the
// four 8x8 predictions of its blocks with v: so it is unless a clamp moves the macroblock's or a block's
// position, which differ near the border.
bool halfPelLumaBlocksUnclamped(const McSettings& settings, int x, int y, Vector v);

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
  for (const PlaneSet* p : pictures) prefetch(p->y + luma, p->u + chroma, p->v + chroma, lumaStride, chromaStride);
}

// A not-coded macroblock: copied from the co-located reference area, or mid-grey with reference use off.
void copyMacroblock(const McSettings& settings, const PlaneSet& ref, const PlaneSet& cur, int lumaStride, int mbX,
                    int mbY);

// Chrominance vector rules (per component v of a luma vector).
// One vector: (v >> 1) | (v & 1) in half-sample units. A quarter-sample component is first halved toward zero
// to a half-sample luma component and then takes that rule, whatever the codec version: any other rounding
// shifts the chroma of quarter-sample pictures away from the luma they belong to.
int chromaFromHalfSample(int v);
int chromaFromQuarterSample(int v);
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
int chromaFromSum(int s);

}  // namespace nubra::recon
