// Deringing of the post-processing picture: the activity of a macroblock's six blocks, the smoothing of one
// macroblock, and both over a whole picture.
#pragma once

#include "decoder/decoder_instance.h"
#include "decoder/dsp/post_kernels.h"

namespace nubra::post {

// Measures the four luma blocks and the U and V blocks of macroblock (mbx, mby) of `picture` (core strides).
void measureMacroblockActivity(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width,
                               int height, int mbx, int mby);

// Smooths macroblock (mbx, mby) of `picture` in place: luma with mask bit 16, chroma with bit 32. Macroblocks on
// the picture's outer ring (of mbColumns × mbRows) are left alone, so the filter windows stay inside the picture.
void deringMacroblock(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width,
                      int height, int mbColumns, int mbRows, int mbx, int mby, int apply);

// The activity stage over every macroblock (mask bit 16), then the smoothing in raster order.
void deringFrame(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width, int height,
                 int mbColumns, int mbRows, int apply);

}  // namespace nubra::post
