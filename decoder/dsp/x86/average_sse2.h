// SSE2 members of the prediction averages (16 and 8 columns); exactly the output of the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

template <int Width, int Rounding>
void averageTwo(const std::uint8_t* a, const std::uint8_t* b, int srcStride, std::uint8_t* dst, int dstStride,
                int rows);

template <int Width, int Rounding>
void averageFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
                 int srcStride, std::uint8_t* dst, int dstStride, int rows);

}  // namespace nubra::dsp::sse2
