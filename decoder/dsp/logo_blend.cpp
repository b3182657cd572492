// Logo blend: the bitmap's pixels lighten the luma under them in proportion to alpha (taken as 0..255).
#include <algorithm>

#include "decoder/dsp/post_portable.h"

namespace nubra::dsp::portable {

void logoBlendRect(uint8_t* dst, int dstStride, const uint8_t* bitmap, int width, int height, int alpha) {
  const int a = std::clamp(alpha, 0, 255);
  for (int r = 0; r < height; ++r) {
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
    // The bitmap is tightly packed here: its stride is the width.
    const uint8_t* l = bitmap + static_cast<std::ptrdiff_t>(r) * width;
    // The division truncates before the sum is capped: d = 200, l = 100, a = 128 adds 12800 / 255
    // = 50 and gives 250; with l = a = 255 the sum 455 becomes 255.
    for (int c = 0; c < width; ++c) d[c] = static_cast<uint8_t>(std::min(255, d[c] + l[c] * a / 255));
  }
}

void logoBlend16(uint8_t* dst, int dstStride, const uint8_t* bitmap, int bitmapStride, int alpha) {
  const int a = std::clamp(alpha, 0, 255);
  for (int r = 0; r < 16; ++r) {
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(r) * dstStride;
    // Unlike logoBlendRect, the bitmap has its own stride, so a block can be taken from a wider
    // logo.
    const uint8_t* l = bitmap + static_cast<std::ptrdiff_t>(r) * bitmapStride;
    for (int c = 0; c < 16; ++c) d[c] = static_cast<uint8_t>(std::min(255, d[c] + l[c] * a / 255));
  }
}

}  // namespace nubra::dsp::portable
