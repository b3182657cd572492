// SSE2 members of the half-pel kernels and of their averaging forms (16x16 and 8x8 shapes); exactly the output of
// the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

template <int Width, int Height, int Position, int Rounding>
void halfPel(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride);

template <int Width, int Height, int Position>
void halfPelAverage(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride);

}  // namespace nubra::dsp::sse2
