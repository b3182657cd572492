// SSE2 members of the global motion compensation kernels. Positions are computed like the portable members
// (wrapping to 16 bits), so the output is exactly the portable one for every warp.
#pragma once

#include <cstdint>

#include "decoder/dsp/gmc.h"

namespace nubra::dsp::sse2 {

void gmcLumaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                 const GmcLumaWarp& warp, int accuracy, int rounding, int width, int height);
void gmcChromaWarp(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                   const GmcChromaWarp& warp, int accuracy, int rounding, int width, int height);
void gmcBilinear(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride, int fx, int fy,
                 int rounding);

}  // namespace nubra::dsp::sse2
