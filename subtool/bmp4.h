#pragma once
// Subtitle bitmaps: Windows BMP files of 4 bits per pixel, uncompressed, with a 40-byte information header and a
// 16-entry colour table, rows stored bottom-up and padded to 4 bytes. The GUI writes them, the subtitle track tool
// reads them back.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct RgbColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

inline constexpr uint32_t kBmp4FileHeaderSize = 14;
inline constexpr uint32_t kBmp4InfoHeaderSize = 40;
inline constexpr uint32_t kBmp4ColourTableOffset = kBmp4FileHeaderSize + kBmp4InfoHeaderSize;  // 54
inline constexpr uint32_t kBmp4ColourCount = 16;
inline constexpr uint32_t kBmp4PixelOffset = kBmp4ColourTableOffset + 4 * kBmp4ColourCount;  // 118

// Bytes of one stored row of a 4-bit picture: two pixels a byte, padded to a multiple of 4 bytes.
uint64_t bmp4RowStride(uint64_t width);

// The whole file for a picture of width x height palette indices (one a byte, top row first, each 0..15) and
// its colour table. Width and height must be positive and `indices` must hold width * height values.
std::vector<uint8_t> encodeBmp4(int32_t width, int32_t height, std::span<const uint8_t> indices,
                                const std::array<RgbColour, kBmp4ColourCount>& palette);

// A bitmap unpacked for the Quib coder: the pixels two a byte (the first of each pair in the high half), in the
// order the file stores them (bottom row first) and without row padding, so pixel p = stored row * width + x lies
// in byte p / 2; and the first four colours of the file's colour table.
struct UnpackedBitmap4 {
  int32_t width = 0;
  int32_t height = 0;
  std::array<RgbColour, 4> colours{};
  std::vector<uint8_t> pixels;  // ceil(width * height / 2) bytes
};

// Unpacks the bytes of a whole BMP file. None unless the data begins with "BM", has a 40-byte information header,
// one plane, 4 bits per pixel, no compression, a positive width and height (rows stored bottom-up), and holds the
// header, the first four colour-table entries and every padded pixel row from the pixel data offset on.
std::optional<UnpackedBitmap4> UnpackBitmap4(std::span<const uint8_t> data);

// The highest palette index used by an unpacked picture (0 for an empty one).
uint8_t highestPixelValue(const UnpackedBitmap4& bitmap);

// The whole file as one block; none when it cannot be opened for reading, is empty, cannot be read whole, or no
// block of its size can be had.
std::optional<std::vector<uint8_t>> LoadFileWhole(const std::string& path);
