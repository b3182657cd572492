/*
 * Checks the 4-bit bitmap code byte by byte: first what encodeBmp4 writes, then what UnpackBitmap4
 * reads back, then which files are refused or loaded. Pictures start as stripedIndices, one byte a
 * pixel with the top row first. In the file the rows run bottom up and are padded to 4 bytes;
 * unpacked, they keep that bottom-up order but lose the padding. The helpers at the top read and
 * patch header fields at fixed offsets.
 */
#include "subtool/bmp4.h"

#include "tests/subtool/subtool_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using subtooltest::stripedIndices;
using subtooltest::subtitlePalette;

// Reads a little-endian value without a bounds check, so offset + 3 must lie inside bytes. The top
// byte is cast before its shift because a byte of 0x80 or more, promoted to int, would run into
// the sign bit.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Overwrites four existing bytes, lowest first, and does not grow the vector: 0x7FFFFFFF is stored
// as FF FF FF 7F.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The value of pixel p of an unpacked picture.
uint8_t nibble(const std::vector<uint8_t>& pixels, size_t p) {
  return p % 2 == 0 ? pixels[p / 2] >> 4 : pixels[p / 2] & 0x0F;
}

TEST(Bmp4, WritesTheFileLayoutWithBottomUpPaddedRows) {
  const auto file = encodeBmp4(5, 3, stripedIndices(5, 3), subtitlePalette());
  // 118 is 14 bytes of file header, 40 of info header and 16 colours of 4 bytes. Five pixels need
  // 3 bytes, padded to 4 for each of the 3 rows.
  ASSERT_EQ(file.size(), 118u + 3 * 4);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32At(file, 2), file.size());
  EXPECT_EQ(u32At(file, 6), 0u);
  EXPECT_EQ(u32At(file, 10), 118u);
  EXPECT_EQ(u32At(file, 14), 40u);
  EXPECT_EQ(u32At(file, 18), 5u);
  EXPECT_EQ(u32At(file, 22), 3u);
  EXPECT_EQ(file[26] | (file[27] << 8), 1);
  EXPECT_EQ(file[28] | (file[29] << 8), 4);
  EXPECT_EQ(u32At(file, 30), 0u);
  EXPECT_EQ(u32At(file, 34), 12u);
  // Colour table entries are blue, green, red, 0: entry 0 the background, entry 3 yellow, entries 4.. black.
  const std::vector<uint8_t> table(file.begin() + 54, file.begin() + 70);
  EXPECT_EQ(table, (std::vector<uint8_t>{32, 32, 32, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0}));
  EXPECT_EQ(u32At(file, 54 + 4 * 15), 0u);
  // Rows from the bottom one up, the left pixel in the high half, padded to 4 bytes.
  const std::vector<uint8_t> rows(file.begin() + 118, file.end());
  EXPECT_EQ(rows, (std::vector<uint8_t>{0x01, 0x23, 0x00, 0, 0x23, 0x01, 0x20, 0, 0x01, 0x23, 0x00, 0}));
}

TEST(Bmp4, UnpacksOddWidthsWithoutRowPadding) {
  const auto file = encodeBmp4(5, 3, stripedIndices(5, 3), subtitlePalette());
  const auto bitmap = UnpackBitmap4(file);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 5);
  EXPECT_EQ(bitmap->height, 3);
  // 15 pixels in 8 bytes; pixel 5, the first of the second stored row, is the low half of byte 2.
  EXPECT_EQ(bitmap->pixels, (std::vector<uint8_t>{0x01, 0x23, 0x02, 0x30, 0x12, 0x01, 0x23, 0x00}));
  EXPECT_EQ(bitmap->colours[0], (RgbColour{32, 32, 32}));
  EXPECT_EQ(bitmap->colours[3], (RgbColour{255, 255, 0}));
}

TEST(Bmp4, RoundTripsEverySmallSize) {
  for (int32_t width = 1; width <= 9; ++width) {
    for (int32_t height = 1; height <= 3; ++height) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      auto indices = stripedIndices(width, height);
      // The last index is the bottom right pixel. Setting it to 15 gives highestPixelValue a known
      // answer at sizes down to 1x1, where the one byte is 0xF0.
      indices.back() = 15;
      const auto bitmap = UnpackBitmap4(encodeBmp4(width, height, indices, subtitlePalette()));
      ASSERT_TRUE(bitmap);
      ASSERT_EQ(bitmap->pixels.size(), static_cast<size_t>((width * height + 1) / 2));
      for (int32_t row = 0; row < height; ++row) {
        for (int32_t x = 0; x < width; ++x) {
          const size_t p = static_cast<size_t>(row) * width + x;
          // Unpacked row 0 is the picture's bottom row, so the expected index is taken from row
          // height - 1 - row.
          ASSERT_EQ(nibble(bitmap->pixels, p), indices[static_cast<size_t>(height - 1 - row) * width + x]);
        }
      }
      if (width * height % 2 == 1) {
        // With an odd pixel count, such as 3x3 in 5 bytes, the spare low half of the last byte
        // must be 0.
        EXPECT_EQ(bitmap->pixels.back() & 0x0F, 0);
      }
      EXPECT_EQ(highestPixelValue(*bitmap), 15);
    }
  }
}

TEST(Bmp4, RefusesOtherKindsAndDamagedFiles) {
  const auto valid = encodeBmp4(4, 2, stripedIndices(4, 2), subtitlePalette());
  // The undamaged file has to pass first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(UnpackBitmap4(valid));
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"no BM", [](std::vector<uint8_t>& f) { f[1] = 'A'; }},
      {"core header", [](std::vector<uint8_t>& f) { putU32(f, 14, 12); }},
      {"two planes", [](std::vector<uint8_t>& f) { f[26] = 2; }},
      {"8 bits", [](std::vector<uint8_t>& f) { f[28] = 8; }},
      {"run-length coded", [](std::vector<uint8_t>& f) { putU32(f, 30, 2); }},
      {"width 0", [](std::vector<uint8_t>& f) { putU32(f, 18, 0); }},
      {"top-down", [](std::vector<uint8_t>& f) { putU32(f, 22, static_cast<uint32_t>(-2)); }},
      {"rows cut", [](std::vector<uint8_t>& f) { f.pop_back(); }},
      {"pixels beyond the file", [](std::vector<uint8_t>& f) { putU32(f, 10, 0xFFFFFFF0u); }},
      {"huge picture",
       [](std::vector<uint8_t>& f) {
         // In 32 bits the product of these two sides wraps to 1, so a size check done that
         // narrowly would accept the file.
         putU32(f, 18, 0x7FFFFFFF);
         putU32(f, 22, 0x7FFFFFFF);
       }},
      {"colour table cut", [](std::vector<uint8_t>& f) { f.resize(60); }},
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one damage from hiding another.
    auto file = valid;
    c.damage(file);
    EXPECT_FALSE(UnpackBitmap4(file)) << c.what;
  }
}

TEST(Bmp4, LoadsWholeFilesOnly) {
  ScratchFolder folder;
  // The text holds no zero byte, which would end the string early. Loading does not parse, so
  // these 4 bytes are enough.
  subtooltest::writeBytes(folder.file("a.bmp"), "BM\x01\x02");
  subtooltest::writeBytes(folder.file("empty.bmp"), "");
  const auto loaded = LoadFileWhole(folder.file("a.bmp"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, (std::vector<uint8_t>{'B', 'M', 1, 2}));
  EXPECT_FALSE(LoadFileWhole(folder.file("empty.bmp")));
  EXPECT_FALSE(LoadFileWhole(folder.file("missing.bmp")));
  EXPECT_FALSE(LoadFileWhole(folder.path()));
}

}  // namespace
