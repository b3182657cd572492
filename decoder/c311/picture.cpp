/*
 * Decodes one picture in raster order, each macroblock being copied from the reference, predicted
 * with a vector plus residual blocks, or built from intra blocks. The header must have been parsed
 * first, since it sets the coding type, quantiser and code trees used here. Kinds and vectors stay
 * in the state: vectors feed the prediction of later macroblocks, and kinds are consulted again in
 * the next picture.
 */
#include "decoder/c311/picture.h"

#include "decoder/c311/blocks.h"
#include "decoder/c311/coded_block_pattern.h"
#include "decoder/c311/edge_emulation.h"
#include "decoder/c311/motion_vectors.h"
#include "decoder/c311/vlc.h"

namespace nubra::c311 {

namespace {

// Fills the row above and the column left of the plane, corner included, with the "no neighbour"
// value. The value depends on the quantiser, so this is repeated for every picture.
void resetDcBorders(PredictionPlane& plane, int blocksX, int blocksY, int32_t value) {
  for (int bx = -1; bx < blocksX; ++bx) plane.dc[static_cast<std::size_t>(plane.index(bx, -1))] = value;
  for (int by = -1; by < blocksY; ++by) plane.dc[static_cast<std::size_t>(plane.index(-1, by))] = value;
}

uint8_t* lumaAt(const PlaneSet& p, int x, int y) { return p.y + y * p.lumaStride + x; }

// Equivalent to a zero vector: whole-sample positions inside the macroblock area, so no border
// filling is needed first.
void copySkippedMacroblock(const PictureTargets& targets, const dsp::DecoderKernelTable& kernels, int column, int row) {
  const PlaneSet& cur = targets.current;
  const PlaneSet& ref = targets.reference;
  kernels.halfpel.copyNotCoded16x16(lumaAt(ref, 16 * column, 16 * row), lumaAt(cur, 16 * column, 16 * row),
                                    ref.lumaStride, cur.lumaStride);
  const int chromaOffsetRef = 8 * row * ref.chromaStride + 8 * column;
  const int chromaOffsetCur = 8 * row * cur.chromaStride + 8 * column;
  const dsp::HalfPelFn copy8 = kernels.halfpel.block8x8[0][dsp::kHalfPelCopy];
  copy8(ref.u + chromaOffsetRef, cur.u + chromaOffsetCur, ref.chromaStride, cur.chromaStride);
  copy8(ref.v + chromaOffsetRef, cur.v + chromaOffsetCur, ref.chromaStride, cur.chromaStride);
}

void decodeMotionVector311(PictureState& state, StreamBits& bits) {
  // The predictor is taken before the entry is overwritten. state.mbX and state.mbY must already
  // name the current macroblock, because they select both the neighbours and the entry written.
  const Vector311 predictor = predictMotionVector(state, state.mbX, state.mbY);
  int32_t u = 0, v = 0;
  decodeVectorDiff(*state.vectorTree, bits, u, v);
  state.vectors[static_cast<std::size_t>(state.mbY * state.mbWidth + state.mbX)] = {
      static_cast<int16_t>(wrapVectorComponent(predictor.x + u)),
      static_cast<int16_t>(wrapVectorComponent(predictor.y + v))};
}

}  // namespace

void motionCompensate311(PictureState& state, const PictureTargets& targets, const dsp::HalfPelKernels& kernels,
                         Vector311 v, int column, int row) {
  const PlaneSet& cur = targets.current;
  const PlaneSet& ref = targets.reference;
  const PredictionPositions p = predictionPositions(v, column, row, state.width, state.height);
  // Must precede the kernels, which may read up to 15 samples outside the picture; it writes into
  // the reference's border.
  emulateEdges(state.edgeDone, ref, state.width, state.height, p.lumaX, p.lumaY, p.chromaX, p.chromaY);
  const int rounding = state.roundingType & 1;
  // The low bit of each position selects the half-sample kernel and the shift gives the whole
  // sample, rounding down for negatives: lumaX -3 starts at column -2 with the half bit set, which
  // is -1.5.
  kernels.block16x16[rounding][(p.lumaX & 1) + 2 * (p.lumaY & 1)](
      lumaAt(ref, p.lumaX >> 1, p.lumaY >> 1), lumaAt(cur, 16 * column, 16 * row), ref.lumaStride, cur.lumaStride);
  const dsp::HalfPelFn chroma = kernels.block8x8[rounding][(p.chromaX & 1) + 2 * (p.chromaY & 1)];
  const int refOffset = (p.chromaY >> 1) * ref.chromaStride + (p.chromaX >> 1);
  const int curOffset = 8 * row * cur.chromaStride + 8 * column;
  chroma(ref.u + refOffset, cur.u + curOffset, ref.chromaStride, cur.chromaStride);
  chroma(ref.v + refOffset, cur.v + curOffset, ref.chromaStride, cur.chromaStride);
}

void decodePicture(PictureState& state, StreamBits& bits, const PictureTargets& targets,
                   const dsp::DecoderKernelTable& kernels, int16_t* block) {
  const bool pPicture = state.codingType == 1;
  // The flags describe the border of one reference picture, and this picture has a new one.
  clearEdgeFlags(state.edgeDone);
  const int32_t lumaReset = dcResetValue(state.quantiser, true);
  const int32_t chromaReset = dcResetValue(state.quantiser, false);
  resetDcBorders(state.luma, 2 * state.mbWidth, 2 * state.mbHeight, lumaReset);
  for (auto& plane : state.chroma) resetDcBorders(plane, state.mbWidth, state.mbHeight, chromaReset);

  for (int row = 0; row < state.mbHeight; ++row) {
    for (int column = 0; column < state.mbWidth; ++column) {
      state.mbX = column;
      state.mbY = row;
      // Still the kind from the previous picture until it is assigned below; the skip branch
      // relies on that.
      int32_t& kind = state.mbTypeMap[static_cast<std::size_t>(state.mapIndex(column, row))];
      Vector311& vector = state.vectors[static_cast<std::size_t>(row * state.mbWidth + column)];
      // Done once, before the first macroblock of the row, in the same rows where vector
      // prediction ignores the row above.
      if (column == 0 && isSliceBoundaryRow(state.sliceCode, row, state.mbHeight)) resetPredictorRowAbove(state);

      // The skip bit is in the stream only for P-pictures whose header enabled it; otherwise the
      // tests stop before any bit is consumed.
      if (pPicture && state.skipEnabled && bits.read(1) != 0) {
        vector = {0, 0};
        // A macroblock skipped in the previous picture too already holds the reference's samples here.
        if (kind != kMbSkipped) copySkippedMacroblock(targets, kernels, column, row);
        kind = kMbSkipped;
      } else {
        bool intra = true;
        int pattern = 0;
        if (pPicture) {
          // The upper part of the value marks intra and the low six bits are the pattern: 79 is
          // intra with pattern 15 (001111), so blocks 2 to 5 are coded.
          const uint32_t type = decodeValue(kMbTypePTree, bits);
          intra = type > 63;
          pattern = static_cast<int>(type & 63);
        } else {
          // A single 1 bit stands for a decoded pattern of 0 without a tree lookup; prediction
          // still runs on it.
          const int decoded = bits.read(1) != 0 ? 0 : static_cast<int>(decodeValue(kCbpITree, bits));
          pattern = predictCodedBlockPattern(state, decoded);
        }
        kind = intra ? kMbIntra : kMbInter;
        if (intra) {
          state.acPredFlag = static_cast<int32_t>(bits.read(1));
          // An intra macroblock counts as a zero vector when its neighbours are predicted, so the
          // old entry must not remain.
          vector = {0, 0};
          if (pPicture) resetPredictors311(state);
          for (int b = 0; b < 6; ++b)
            blockIntra311(state, bits, targets.current, kernels.block, block, b, ((pattern >> (5 - b)) & 1) != 0);
        } else {
          // Writes the entry that `vector` refers to, so the compensation below sees the new
          // value.
          decodeMotionVector311(state, bits);
          motionCompensate311(state, targets, kernels.halfpel, vector, column, row);
          const PlaneSet& cur = targets.current;
          for (int b = 0; b < 6; ++b) {
            // The prediction is already in the picture, so an uncoded block needs no work. Intra
            // blocks have no such base and all six are decoded.
            if (((pattern >> (5 - b)) & 1) == 0) continue;
            blockInter311(state, bits, kernels.block, block);
            // Blocks 0 to 3 cover the luminance in reading order, block 3 at offset (8, 8); 4 is u
            // and 5 is v.
            uint8_t* destination = b < 4 ? lumaAt(cur, 16 * column + 8 * (b & 1), 16 * row + 8 * (b >> 1))
                                         : (b == 4 ? cur.u : cur.v) + 8 * row * cur.chromaStride + 8 * column;
            kernels.block.addBlockClip(block, destination, b < 4 ? cur.lumaStride : cur.chromaStride);
          }
        }
      }
      if (targets.macroblockDone) targets.macroblockDone(targets.context, column, row);
    }
  }

  if (!pPicture) {
    // The trailing fields of an I-picture: 16 bits, then the rounding toggle for the P-pictures that follow.
    if (bits.bitsLeft() >= 17) {
      bits.skip(16);
      state.roundingToggle = static_cast<int32_t>(bits.read(1));
    } else {
      // With the toggle at 0, the P-pictures that follow all get rounding type 0.
      state.roundingToggle = 0;
    }
  }
}

}  // namespace nubra::c311
