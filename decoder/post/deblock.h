// Deblocking of a whole picture: the kernel over every macroblock in raster order, which its edge order needs.
#pragma once

#include "decoder/decoder_instance.h"
#include "decoder/dsp/post_kernels.h"

namespace nubra::post {

// Plane pointers of the kernels from the instance's record.
inline dsp::PlanePointers planesOf(const PicturePlanes& p) { return {p.y, p.u, p.v}; }

// Deblocks macroblock (mbx, mby) from `source` into `destination` (both with the core's strides) with the core's
// quantisers and thresholds and the given mask (0: a plain copy).
void deblockMacroblockOf(const DecoderCore& core, const PicturePlanes& source, const PicturePlanes& destination,
                         uint32_t mask, int mbx, int mby);

// All macroblocks of a picture of mbColumns × mbRows.
void deblockFrame(const DecoderCore& core, const PicturePlanes& source, const PicturePlanes& destination, uint32_t mask,
                  int mbColumns, int mbRows);

}  // namespace nubra::post
