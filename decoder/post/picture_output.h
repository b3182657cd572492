// Post-processing control and picture output: which filters run for a picture and in which order, either
// macroblock by macroblock while the VOP is decoded (slice mode) or once over the finished picture (frame mode),
// and the operations that write the result into the caller's buffer as a planar copy or through a converter.
//
// Decoded and reference pictures are never changed here: every filter, the noise and the logo write into the
// post-processing picture, and output reads that picture or, when nothing changes the samples, the decoded one.
// All operations return at once when the frame's render flag is 0; all sizes are bounded by the buffers.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::post {

// Macroblock hooks: called after each macroblock of the picture to output is reconstructed.
void postMacroblockDering(DecoderInstance& instance, int mbx, int mby);
void postMacroblockDeblock(DecoderInstance& instance, int mbx, int mby);
void postMacroblockPlain(DecoderInstance& instance, int mbx, int mby);

// Picture hooks: called after the VOP with the caller's destination and its stride in pixels.
void postPictureDering(DecoderInstance& instance, uint8_t* dest, int destStride);
void postPictureDeblock(DecoderInstance& instance, uint8_t* dest, int destStride);
void postPicturePlain(DecoderInstance& instance, uint8_t* dest, int destStride);

// Macroblock output operations: planar copy, and conversion for sizes that are or are not multiples of 16.
void outputMacroblockPlanar(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                            int mbx, int mby);
// The planar copy of macroblock row mby as a whole: the same samples as outputMacroblockPlanar of each macroblock
// of the row.
void outputMacroblockRowPlanar(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                               int mby);
void outputMacroblockAligned(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                             int mbx, int mby);
void outputMacroblockGeneral(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride,
                             int mbx, int mby);

// Frame mode: noise and logo on `picture` (when on), then the whole picture into dest.
void writeOutputFrame(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride);
void outputFramePlain(DecoderInstance& instance, uint8_t* dest, int destStride);
void outputFrameDeblocked(DecoderInstance& instance, uint8_t* dest, int destStride);
void outputFrameDeringed(DecoderInstance& instance, uint8_t* dest, int destStride);

// Typed stand-ins for "nothing to do".
void noMacroblockHook(DecoderInstance& instance, int mbx, int mby);
void noPictureHook(DecoderInstance& instance, uint8_t* dest, int destStride);
void noMacroblockOutput(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest, int destStride, int mbx,
                        int mby);

}  // namespace nubra::post
