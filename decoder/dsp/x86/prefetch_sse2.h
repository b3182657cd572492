// The integer-SSE member of the prefetch family: one prefetch into all cache levels per row of the quarter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubra::dsp::sse2 {

void prefetchQuarter(const std::uint8_t* const* planes, int count, std::ptrdiff_t lumaOffset,
                     std::ptrdiff_t chromaOffset, int lumaStride, int chromaStride);

}  // namespace nubra::dsp::sse2
