// Picture buffers, per-macroblock maps and border padding.
//
// Pictures are kept with a border of 16 luma and 8 chroma samples on every side, so that motion vectors clamped
// to the border never read outside the allocation. Sizes for a picture of W x H: mbw = ceil(W / 16),
// mbh = ceil(H / 16), luma stride (mbw + 2) * 16, padded luma height (mbh + 2) * 16, chroma stride and height
// half of those; one picture block holds the luma plane, then U, then V.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// Largest picture side the decoder accepts.
inline constexpr int kMaxPictureSide = 2048;

// Creates the four picture blocks, the deringing maps, the macroblock maps and the prediction planes for the
// core's width and height. 0 created; 1 out of memory (nothing is left allocated then).
//
// The picture blocks are not cleared when they are made: a picture must show zeros where nothing was written
// into it, but most of every block is written before anything reads it, and clearing memory the stream never
// uses costs start-up time in proportion to the picture size. So a block is cleared only where a sample could
// be read before it is written: whole, when it is read as a reference or shown before any decode wrote it
// (definePicture); macroblock by macroblock, when a VOP decodes into it (the clearing* functions below). Either
// way every sample read holds what a block cleared at its making would hold.
int setupPictureBuffers(DecoderInstance& instance);

// Releases everything setupPictureBuffers made. 0 released; 3 when the buffers were never created.
int releasePictureBuffers(DecoderInstance& instance);

// Makes sure buffers exist for a picture of width x height: creates them when absent, re-creates them when they
// were made for another size. 0 ready; 2 a side outside 0..2048 (checked before anything is allocated), or a size
// for which the allocator refuses the buffers (nothing is left allocated then, and no buffers exist).
int ensurePictureBuffers(DecoderInstance& instance, int width, int height);

// Deringing maps for a picture of W x H, from the C heap (zeroed). false when memory is short (nothing kept).
bool allocDeringMaps(DeringMaps& maps, int width, int height);
void freeDeringMaps(DeringMaps& maps);

// Replicates the edges of a plane into a border of `border` samples on every side. The plane's visible area
// starts at `plane`; the rounded form first rounds width and height up to multiples of the border.
void padPictureRounded(uint8_t* plane, int width, int height, int stride, int border);
void padPictureExact(uint8_t* plane, int width, int height, int stride, int border);

// Pads the three planes of a decoded reference picture (luma border 16, chroma 8): rounded sizes when the
// encoder version is 0, 311 or at least 500, else the exact size.
void padReferencePicture(DecoderInstance& instance, const PicturePlanes& picture);

// Makes every sample of the picture block holding `picture` defined: clears the block unless it is defined
// already. Called before a picture is read as a reference or shown without being decoded in the same call.
void definePicture(DecoderInstance& instance, const PicturePlanes& picture);

// A VOP decoded macroblock by macroblock into `target` by the macroblock loops (I-, P-, S- and B-VOPs without data
// partitioning or short headers). When the target is not defined, each macroblock's area is cleared just before
// the loops first work on it (clearMacroblockOnce, at the core's position), and finishClearingTarget clears what
// the loops never reached and the border ring, after which the target is defined. A defined target costs
// nothing here.
void startClearingTarget(DecoderInstance& instance, const PicturePlanes& target);
void clearMacroblockArea(DecoderInstance& instance);
inline void clearMacroblockOnce(DecoderInstance& instance) {
  if (instance.clearingTarget) clearMacroblockArea(instance);
}
void finishClearingTarget(DecoderInstance& instance);

// Marks the macroblocks before packet start n as not available for prediction (a new video packet or GOB).
void markPacketStart(DecoderCore& core, int n);

}  // namespace nubra::recon
