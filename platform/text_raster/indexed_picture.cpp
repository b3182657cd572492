/*
 * Draws palette indices into a byte-per-pixel buffer and packs it into nibbles on request. Drawing
 * clips to the picture, but row() leaves that to its caller. Whole bytes are stored, and only
 * their low four bits survive packing.
 */
#include "platform/text_raster/indexed_picture.h"

#include <algorithm>

namespace platform {

// The sizes are clamped before the buffer is sized from them, which relies on pixels_ being
// declared last.
IndexedPicture::IndexedPicture(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void IndexedPicture::fill(uint8_t index) { std::fill(pixels_.begin(), pixels_.end(), index); }

void IndexedPicture::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t index) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  // A rectangle beside the picture must not even form a pointer past its rows.
  if (left >= right) return;
  for (int32_t y = top; y < bottom; ++y) std::fill(row(y) + left, row(y) + right, index);
}

void IndexedPicture::set(int32_t x, int32_t y, uint8_t index) {
  if (contains(x, y)) pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = index;
}

uint8_t IndexedPicture::at(int32_t x, int32_t y) const {
  if (!contains(x, y)) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Pixels run on across row ends. A 3 by 2 picture with top row 4 5 6 and bottom row 1 2 3 packs to
// 0x12 0x34 0x56.
std::vector<uint8_t> IndexedPicture::packedBottomUp() const {
  std::vector<uint8_t> packed((pixels_.size() + 1) / 2, 0);
  uint8_t* out = packed.data();
  bool highHalf = true;  // whether the next pixel starts a byte: with an odd width rows alternate
  for (int32_t y = height_ - 1; y >= 0; --y) {
    const uint8_t* source = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    const uint8_t* end = source + width_;
    if (!highHalf && source < end) {
      *out++ |= *source++ & 0xF;
      highHalf = true;
    }
    for (; end - source >= 2; source += 2) *out++ = static_cast<uint8_t>((source[0] << 4) | (source[1] & 0xF));
    if (source < end) {
      *out = static_cast<uint8_t>(*source << 4);
      // The output pointer stays on this half-filled byte, so the next row's first pixel completes
      // it.
      highHalf = false;
    }
  }
  return packed;
}

}  // namespace platform
