// SSE2 members of the quarter-pel block roles; exactly the output of the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

void qpelBlock16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                 int rounding, int oldComposition);
void qpelBlock8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                int rounding, int oldComposition);
void qpelAverage16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                   int rounding, int oldComposition);
void qpelAverage8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int fx, int fy,
                  int rounding, int oldComposition);

}  // namespace nubra::dsp::sse2
