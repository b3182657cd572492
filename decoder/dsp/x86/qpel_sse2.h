// SSE2 members of the quarter-pel filter passes; exactly the output of the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

void qpelFetch16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows);
void qpelFetch8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows);
void qpelHorizontal16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding);
void qpelHorizontal8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding);
void qpelVertical16(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding);
void qpelVertical8(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int rows, int rounding);

}  // namespace nubra::dsp::sse2
