// SSE2 members of the quarter-pel filter passes; exactly the output of the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

void qpelHorizontalRow(const std::uint8_t* src, int rounding, std::uint8_t* dst);
void qpelVerticalRow(const std::uint8_t* src, int rounding, int srcStride, std::uint8_t* dst);

}  // namespace nubra::dsp::sse2
