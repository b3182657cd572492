// The portable members of the post-processing roles, and the parts of them that the vector members share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/dsp/post_kernels.h"

namespace nubra::dsp::portable {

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
