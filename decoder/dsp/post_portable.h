// The portable members of the post-processing roles, and the parts of them that the vector members share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "decoder/dsp/post_kernels.h"

namespace nubra::dsp::portable {

// The walk of one macroblock's deblocking that every member shares: four lines at a time are copied to the
// destination and the edges behind them filtered, in the order the results depend on. Members differ only in how
// they copy lines and filter one edge.
template <typename CopyLines, typename HorizontalEdge, typename VerticalEdge>
int deblockMacroblockWith(CopyLines copyLines, HorizontalEdge horizontalEdge, VerticalEdge verticalEdge,
                          const PlanePointers& src, int srcStride, const PlanePointers& dst, int dstStride,
                          const int8_t* qMap, int mapStride, uint32_t mask, int mbx, int mby, uint8_t t1, uint8_t tv,
                          uint8_t th) {
  const int qp = qMap[mby * mapStride + mbx];
  const int x = 16 * mbx;
  for (int y = 16 * mby; y < 16 * mby + 16; y += 4) {
    copyLines(src.y, srcStride, dst.y, dstStride, x, y, 16);
    if ((mask & kDeblockLumaHorizontal) && y > 4 && y % 8 == 4) {
      horizontalEdge(dst.y, dstStride, x, y - 4, qp, t1, th);
      horizontalEdge(dst.y, dstStride, x + 8, y - 4, qp, t1, th);
    }
    if (mask & kDeblockLumaVertical) {
      if (mbx > 0) verticalEdge(dst.y, dstStride, x, y, qp, t1, tv);
      verticalEdge(dst.y, dstStride, x + 8, y, qp, t1, tv);
    }
  }
  const int cx = 8 * mbx;
  for (const auto& [from, to] : {std::pair{src.u, dst.u}, std::pair{src.v, dst.v}}) {
    for (int cy = 8 * mby; cy < 8 * mby + 8; cy += 4) {
      copyLines(from, srcStride / 2, to, dstStride / 2, cx, cy, 8);
      if ((mask & kDeblockChromaVertical) && mbx > 0) verticalEdge(to, dstStride / 2, cx, cy, qp, t1, tv);
      if ((mask & kDeblockChromaHorizontal) && cy > 4 && cy % 8 == 4) {
        horizontalEdge(to, dstStride / 2, cx, cy - 4, qp, t1, th);
      }
    }
  }
  return 0;
}

int deblockMacroblock(const PlanePointers& src, int srcStride, const PlanePointers& dst, int dstStride,
                      const int8_t* qMap, int mapStride, uint32_t mask, int mbx, int mby, uint8_t t1, uint8_t tv,
                      uint8_t th);

void measureBlockActivity(DeringMaps& maps, const uint8_t* plane, int planeWidth, int planeHeight, int stride, int qp,
                          int bx, int by, int planeNumber);
void deringBlock(DeringMaps& maps, uint8_t* plane, int planeWidth, int planeHeight, int stride, int qp, int bx, int by,
                 int planeNumber, int intra, BlockVector vector, int apply);
// The integer-SSE level's smoothing: by block range, without activity or flags.
void deringBlockByRange(DeringMaps& maps, uint8_t* plane, int planeWidth, int planeHeight, int stride, int qp, int bx,
                        int by, int planeNumber, int intra, BlockVector vector, int apply);
void noActivity(DeringMaps& maps, const uint8_t* plane, int planeWidth, int planeHeight, int stride, int qp, int bx,
                int by, int planeNumber);

void logoBlend16(uint8_t* dst, int dstStride, const uint8_t* bitmap, int bitmapStride, int alpha);
void logoBlendRect(uint8_t* dst, int dstStride, const uint8_t* bitmap, int width, int height, int alpha);

void setNoiseStrength(NoiseState& state, int shift);
void applyNoiseMacroblock(NoiseState& state, uint8_t* luma, int x, int y);
void applyNoiseFrame(NoiseState& state, uint8_t* luma, int mbColumns, int mbRows);
// applyNoiseFrame with a given macroblock member.
void applyNoiseFrameWith(NoiseMacroblockFn member, NoiseState& state, uint8_t* luma, int mbColumns, int mbRows);

}  // namespace nubra::dsp::portable
