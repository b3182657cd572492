#pragma once
// The outline of drawn text: every pixel within w pixels (horizontally and vertically, a square) of a text pixel.
// The same as stamping the text at every offset from -w to w in both directions, at the cost of two passes.

#include <cstdint>
#include <vector>

namespace rendsy::core {

// `mask` holds width * height values, non-zero where text is; the result holds 1 wherever a non-zero value lies
// within the square of radius `radius` around the pixel, else 0.
std::vector<uint8_t> dilateSquare(const std::vector<uint8_t>& mask, int32_t width, int32_t height, int32_t radius);

}  // namespace rendsy::core
