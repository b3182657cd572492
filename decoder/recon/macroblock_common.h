// What the macroblock decoders of I-, P- and S-VOPs and short-header pictures share: the position, the block
// addresses in the picture being decoded, residual addition, highlighting, and the motion of a macroblock as the
// motion-compensation layer takes it.
#pragma once

#include "decoder/decoder_instance.h"
#include "decoder/recon/mc_p.h"

namespace nubra::recon {

// Moves to the next macroblock in raster order.
void advanceMacroblock(DecoderCore& core);

// Top-left sample of block b (0..3 luma, 4 U, 5 V) of macroblock (column, row) in `picture`, and its stride.
uint8_t* blockAddress(const DecoderCore& core, const PicturePlanes& picture, int b, int column, int row, int* stride);

// Adds a residual block with clipping to block b of the current macroblock of decodePicture (luma blocks of an
// interlaced macroblock with dct_type 1 in the field layout).
void addBlockResidual(DecoderInstance& instance, const int16_t* residual, int b, int column, int row);

// Adds the exact transform of an inter block's coefficients with clipping to block b of the current macroblock of
// decodePicture (the layout of addBlockResidual): the same samples as the transform followed by addBlockResidual.
void addInterResidual(DecoderInstance& instance, const int16_t* coefficients, int b);
// The residual of an inter block to the picture: its transform when decodeInterBlock succeeded (`decoded`), else
// what the block holds, as it is (the coefficients placed before the error).
inline void addInterResidual(DecoderInstance& instance, const int16_t* block, int b, bool decoded) {
  if (decoded) {
    addInterResidual(instance, block, b);
  } else {
    addBlockResidual(instance, block, b, instance.core->mbX, instance.core->mbY);
  }
}

// Adds `delta` with clipping to every sample of blocks 0..4 of the current macroblock.
void highlightMacroblock(DecoderInstance& instance, int delta);

// Sets entries 0..3 of the current macroblock's vectors to zero (also the bottom-field array when `both`).
void zeroMacroblockVectors(DecoderCore& core, bool both);

// The motion of the current macroblock from its stored vectors and interlaced fields.
MacroblockMotion currentMotion(const DecoderCore& core);

// Asks for rows ahead of the current macroblock in decodePicture (prefetchAhead), for the macroblocks of I-VOPs,
// which no prediction asks for.
void prefetchDecodePictureAhead(const DecoderInstance& instance);

// The prediction of the current macroblock from the forward reference into decodePicture, by its vectors.
void motionCompensateMacroblock(DecoderInstance& instance);
// The copy of a not-coded macroblock from the forward reference.
void copyCurrentMacroblock(DecoderInstance& instance);

// The per-macroblock post-processing hook, when one is installed.
inline void callMacroblockHook(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  if (c.mbPostProcessHook) c.mbPostProcessHook(instance, c.mbX, c.mbY);
}

// Whether the picture being decoded is the one this call outputs.
inline bool decodingTheOutput(const DecoderCore& c) { return c.decodePicture.y == c.outputPlanes.y; }

}  // namespace nubra::recon
