#include "gui/core/outline.h"

#include <algorithm>

namespace rendsy::core {

namespace {

// One pass along lines of `count` values spaced `step` apart: the sliding count of set values in the window.
void dilateLine(const uint8_t* in, uint8_t* out, int32_t count, size_t step, int32_t radius) {
  int32_t inWindow = 0;
  for (int32_t i = 0; i < std::min(radius, count); ++i) inWindow += in[i * step] != 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i + radius < count) inWindow += in[(i + radius) * step] != 0;
    if (i - radius - 1 >= 0) inWindow -= in[(i - radius - 1) * step] != 0;
    out[i * step] = inWindow > 0;
  }
}

}  // namespace

std::vector<uint8_t> dilateSquare(const std::vector<uint8_t>& mask, int32_t width, int32_t height, int32_t radius) {
  radius = std::max(0, radius);
  std::vector<uint8_t> rows(mask.size());
  std::vector<uint8_t> result(mask.size());
  const auto w = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) dilateLine(mask.data() + y * w, rows.data() + y * w, width, 1, radius);
  for (int32_t x = 0; x < width; ++x) dilateLine(rows.data() + x, result.data() + x, height, w, radius);
  return result;
}

}  // namespace rendsy::core
