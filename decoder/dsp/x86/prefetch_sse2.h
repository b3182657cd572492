// The integer-SSE member of the prefetch family: one prefetch into all cache levels per row of the quarter.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

void prefetchQuarter(const std::uint8_t* luma, const std::uint8_t* u, const std::uint8_t* v, int lumaStride,
                     int chromaStride);

}  // namespace nubra::dsp::sse2
