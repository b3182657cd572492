#include "decoder/post/deblock.h"

namespace nubra::post {

void deblockMacroblockOf(const DecoderCore& core, const PicturePlanes& source, const PicturePlanes& destination,
                         uint32_t mask, int mbx, int mby) {
  core.kernels->post.deblockMacroblock(
      planesOf(source), core.lumaStride, planesOf(destination), core.lumaStride, &core.quantiserMap.at(0, 0),
      core.quantiserMap.stride, mask, mbx, mby, static_cast<uint8_t>(core.deblockThresholds[0]),
      static_cast<uint8_t>(core.deblockThresholds[1]), static_cast<uint8_t>(core.deblockThresholds[2]));
}

void deblockFrame(const DecoderCore& core, const PicturePlanes& source, const PicturePlanes& destination, uint32_t mask,
                  int mbColumns, int mbRows) {
  for (int mby = 0; mby < mbRows; ++mby)
    for (int mbx = 0; mbx < mbColumns; ++mbx) deblockMacroblockOf(core, source, destination, mask, mbx, mby);
}

}  // namespace nubra::post
