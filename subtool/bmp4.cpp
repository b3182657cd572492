/*
 * Writes and reads 4-bit BMP files and loads a file into memory. encodeBmp4 turns one index per
 * byte, top row first, into a padded bottom-up file; UnpackBitmap4 checks such a file and packs
 * its pixels without row padding, keeping the stored row order. Both rely on bmp4RowStride for the
 * row length. Input that cannot be used gives an empty optional, not an exception.
 */
#include "subtool/bmp4.h"

#include "platform/byte_order.h"
#include "platform/file.h"

#include <algorithm>
#include <new>
#include <stdexcept>

// Eight pixels fill four bytes, so the width is rounded up to whole groups of eight: 8 pixels give
// 4 bytes, 9 give 16 / 8 * 4 = 8.
uint64_t bmp4RowStride(uint64_t width) { return (width + 7) / 8 * 4; }

std::vector<uint8_t> encodeBmp4(int32_t width, int32_t height, std::span<const uint8_t> indices,
                                const std::array<RgbColour, kBmp4ColourCount>& palette) {
  const uint64_t stride = bmp4RowStride(static_cast<uint64_t>(width));
  const uint64_t imageSize = stride * static_cast<uint64_t>(height);
  // The zero fill matters: header fields not set below, the fourth byte of each colour entry and
  // the row padding stay 0, and the pixel loop only ORs bits in.
  std::vector<uint8_t> file(kBmp4PixelOffset + imageSize, 0);

  file[0] = 'B';
  file[1] = 'M';
  putLe32(file.data() + 2, static_cast<uint32_t>(file.size()));
  putLe32(file.data() + 10, kBmp4PixelOffset);
  putLe32(file.data() + 14, kBmp4InfoHeaderSize);
  putLe32(file.data() + 18, static_cast<uint32_t>(width));
  putLe32(file.data() + 22, static_cast<uint32_t>(height));
  putLe16(file.data() + 26, 1);
  putLe16(file.data() + 28, 4);
  putLe32(file.data() + 30, 0);
  putLe32(file.data() + 34, static_cast<uint32_t>(imageSize));
  putLe32(file.data() + 46, kBmp4ColourCount);
  for (uint32_t i = 0; i < kBmp4ColourCount; ++i) {
    uint8_t* entry = &file[kBmp4ColourTableOffset + 4 * i];
    entry[0] = palette[i].blue;
    entry[1] = palette[i].green;
    entry[2] = palette[i].red;
  }
  // Stored row 0 is the picture's bottom row; the left pixel of each pair goes into the high half.
  for (int32_t row = 0; row < height; ++row) {
    // With height 3 and width 4, stored row 0 reads from index 8, the start of the last picture
    // row.
    const uint8_t* source = indices.data() + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width);
    uint8_t* target = &file[kBmp4PixelOffset + static_cast<size_t>(row) * stride];
    for (int32_t x = 0; x < width; ++x) {
      // The mask stops an index above 15 from spilling into the neighbouring pixel's half.
      const uint8_t value = source[x] & 0x0F;
      target[x / 2] |= (x % 2 == 0) ? static_cast<uint8_t>(value << 4) : value;
    }
  }
  return file;
}

std::optional<UnpackedBitmap4> UnpackBitmap4(std::span<const uint8_t> data) {
  const uint64_t size = data.size();
  // At least 54 + 16 = 70 bytes, which covers every fixed header offset and the four colours read
  // below.
  if (size < kBmp4ColourTableOffset + 4 * 4) return std::nullopt;
  if (data[0] != 'B' || data[1] != 'M') return std::nullopt;
  if (getLe32(data.data() + 14) != kBmp4InfoHeaderSize || getLe16(data.data() + 26) != 1 ||
      getLe16(data.data() + 28) != 4 || getLe32(data.data() + 30) != 0) {
    return std::nullopt;
  }
  // Negative heights (rows stored top-down) and empty pictures are not subtitle bitmaps.
  const auto width = static_cast<int32_t>(getLe32(data.data() + 18));
  const auto height = static_cast<int32_t>(getLe32(data.data() + 22));
  if (width <= 0 || height <= 0) return std::nullopt;

  const uint64_t pixelOffset = getLe32(data.data() + 10);
  const uint64_t stride = bmp4RowStride(static_cast<uint64_t>(width));
  const uint64_t rows = static_cast<uint64_t>(height);
  // The offset is compared first so that the subtraction cannot wrap below zero. Width and height
  // are under 2^31, so the product fits 64 bits.
  if (pixelOffset > size || stride * rows > size - pixelOffset) return std::nullopt;

  UnpackedBitmap4 bitmap;
  bitmap.width = width;
  bitmap.height = height;
  for (size_t i = 0; i < bitmap.colours.size(); ++i) {
    const size_t entry = kBmp4ColourTableOffset + 4 * i;
    // The file stores blue, green, red; RgbColour takes red first.
    bitmap.colours[i] = RgbColour{data[entry + 2], data[entry + 1], data[entry]};
  }
  const uint64_t pixelCount = static_cast<uint64_t>(width) * rows;
  try {
    // Rounded up for an odd count: 3 x 3 pixels need 5 bytes. They start at 0 because the loop
    // below ORs each half in.
    bitmap.pixels.assign((pixelCount + 1) / 2, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }

  // It runs on across rows, so with width 3 the second row starts at nibble 3, the low half of
  // byte 1, though its source pixel sits in a high half.
  uint64_t target = 0;  // nibble index into the unpacked block
  for (uint64_t row = 0; row < rows; ++row) {
    const uint8_t* source = data.data() + pixelOffset + row * stride;
    for (uint64_t x = 0; x < static_cast<uint64_t>(width); ++x, ++target) {
      const uint8_t value = (x % 2 == 0) ? (source[x / 2] >> 4) : (source[x / 2] & 0x0F);
      bitmap.pixels[target / 2] |= (target % 2 == 0) ? static_cast<uint8_t>(value << 4) : value;
    }
  }
  return bitmap;
}

uint8_t highestPixelValue(const UnpackedBitmap4& bitmap) {
  // Counting pixels, not bytes, leaves out the unused last half of an odd count.
  const uint64_t count = static_cast<uint64_t>(bitmap.width) * static_cast<uint64_t>(bitmap.height);
  uint8_t highest = 0;
  for (uint64_t p = 0; p < count; ++p) {
    const uint8_t byte = bitmap.pixels[p / 2];
    highest = std::max<uint8_t>(highest, (p % 2 == 0) ? (byte >> 4) : (byte & 0x0F));
  }
  return highest;
}

std::optional<std::vector<uint8_t>> LoadFileWhole(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) return std::nullopt;
  const int64_t size = platform::sizeOfFile(fd.get());
  if (size <= 0) return std::nullopt;
  std::vector<uint8_t> block;
  try {
    block.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  // A short read counts as failure, so a caller never gets a partly filled block.
  if (platform::readFully(fd.get(), block.data(), block.size()) != size) return std::nullopt;
  return block;
}
