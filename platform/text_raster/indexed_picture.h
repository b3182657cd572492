#pragma once
// A picture of palette indices (one byte a pixel while drawing, top row first) that hands its pixels out in the
// 4-bit layout that bitmap subtitle packets are coded from: two pixels a byte with the even pixel in the high
// nibble, the bottom row first, rows packed without padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class IndexedPicture {
 public:
  IndexedPicture() = default;
  // A picture cleared to index 0. Negative sizes count as 0.
  IndexedPicture(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  void fill(uint8_t index);
  // Fills the rectangle from (left, top) up to but not including (right, bottom), clipped to the picture.
  void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t index);
  // Outside the picture: set does nothing and at gives 0.
  void set(int32_t x, int32_t y, uint8_t index);
  uint8_t at(int32_t x, int32_t y) const;
  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // One index a pixel, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // The pixels of row y (0 <= y < height), for drawing loops that clip once per row.
  uint8_t* row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  // The packed 4-bit layout: ceil(width * height / 2) bytes, bottom row first, high nibble first, no padding.
  std::vector<uint8_t> packedBottomUp() const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace platform
