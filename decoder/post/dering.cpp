#include "decoder/post/dering.h"

namespace nubra::post {

void measureMacroblockActivity(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width,
                               int height, int mbx, int mby) {
  const auto measure = core.kernels->post.blockActivity;
  const int qp = core.quantiserMap.at(mbx, mby);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      measure(maps, picture.y, width, height, core.lumaStride, qp, 2 * mbx + i, 2 * mby + j, 0);
  measure(maps, picture.u, width / 2, height / 2, core.chromaStride, qp, mbx, mby, 1);
  measure(maps, picture.v, width / 2, height / 2, core.chromaStride, qp, mbx, mby, 2);
}

void deringMacroblock(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width,
                      int height, int mbColumns, int mbRows, int mbx, int mby, int apply) {
  if (mbx < 1 || mbx > mbColumns - 2 || mby < 1 || mby > mbRows - 2) return;
  const auto dering = core.kernels->post.deringBlock;
  const int qp = core.quantiserMap.at(mbx, mby);
  const int type = core.mbTypeMap.at(mbx, mby);
  const int intra = type == 3 || type == 4 ? 1 : 0;
  if (core.postProcessingMask & dsp::kDeringLuma) {
    const MotionVector* vectors =
        core.motionVectors + (static_cast<std::ptrdiff_t>(mby + 1) * core.mbTypeMap.stride + mbx + 1) * 6;
    for (int k = 0; k < 4; ++k) {
      const dsp::BlockVector v{vectors[k].x, vectors[k].y};
      dering(maps, picture.y, width, height, core.lumaStride, qp, 2 * mbx + (k & 1), 2 * mby + (k >> 1), 0, intra, v,
             apply);
    }
  }
  if (core.postProcessingMask & dsp::kDeringChroma) {
    dering(maps, picture.u, width / 2, height / 2, core.chromaStride, qp, mbx, mby, 1, intra, {}, apply);
    dering(maps, picture.v, width / 2, height / 2, core.chromaStride, qp, mbx, mby, 2, intra, {}, apply);
  }
}

void deringFrame(const DecoderCore& core, dsp::DeringMaps& maps, const PicturePlanes& picture, int width, int height,
                 int mbColumns, int mbRows, int apply) {
  if (core.postProcessingMask & dsp::kDeringLuma) {
    for (int mby = 0; mby < mbRows; ++mby)
      for (int mbx = 0; mbx < mbColumns; ++mbx) measureMacroblockActivity(core, maps, picture, width, height, mbx, mby);
  }
  for (int mby = 0; mby < mbRows; ++mby)
    for (int mbx = 0; mbx < mbColumns; ++mbx)
      deringMacroblock(core, maps, picture, width, height, mbColumns, mbRows, mbx, mby, apply);
}

}  // namespace nubra::post
