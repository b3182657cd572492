// The codec-311 block layer: intra blocks (DC prediction of this generation, AC prediction, H.263 inverse
// quantisation, the storing inverse DCT) and inter blocks (transposed placement for the separable inverse DCT).
// None of these fails: a damaged block ends early and is still finished.
#pragma once

#include <cstdint>

#include "decoder/c311/picture_state.h"
#include "decoder/c311/stream_bits.h"
#include "decoder/dsp/block_kernels.h"

namespace nubra::c311 {

// Decodes intra block `blockIndex` (0..3 luminance, 4 U, 5 V) of the macroblock at the state's position and
// writes its samples into `picture`. `coded` says whether coefficients follow the DC. An event that would go past
// the last coefficient prints a warning on standard output and ends the block.
void blockIntra311(PictureState& state, StreamBits& bits, const PlaneSet& picture, const dsp::BlockKernels& kernels,
                   int16_t* block, int blockIndex, bool coded);

// Decodes an inter block and leaves its residual (in normal orientation) in `block`.
void blockInter311(PictureState& state, StreamBits& bits, const dsp::BlockKernels& kernels, int16_t* block);

// Adds the DC prediction to block[0] (which holds the decoded difference), keeps the quantised sum in the DC
// plane, chooses the prediction direction and scales block[0] by the block's DC scaler.
void predictDc311(PictureState& state, int blockIndex, int16_t* block);

// Before an intra macroblock of a P-picture: the predictors of the above-left, left and above macroblocks that
// are not intra become "no neighbour" (DC reset value, zero AC).
void resetPredictors311(PictureState& state);

// At the first macroblock of a slice boundary row: the block row above stops acting as a neighbour.
void resetPredictorRowAbove(PictureState& state);

}  // namespace nubra::c311
