/*
 * Checks the run-length coder for subtitle pictures and the packet built from its result. Pixels
 * go in as four-bit values packed bottom row first; the coder returns a record with the coded rows
 * in two interlaced fields, and the packet builder writes that record out as a fixed header
 * followed by the data. Known pictures are compared byte for byte, and random ones are sent
 * through the test decoder and back. The coder sets the size, the data and the second field's
 * offset, while the time text and position are left for the caller to fill in before building.
 */
#include "muxer/subtitles/quib_packet.h"
#include "tests/common/quib_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// A display row (top row first) given as runs of (count, value).
using Runs = std::vector<std::pair<int, uint8_t>>;

std::vector<uint8_t> pixelsFromRows(const std::vector<Runs>& rows, int& width) {
  // Rows are appended top row first. The width handed back is that of the last row, so all rows of
  // a case must add up to the same width.
  std::vector<uint8_t> pixels;
  width = 0;
  for (const Runs& row : rows) {
    int rowWidth = 0;
    for (const auto& [count, value] : row) {
      pixels.insert(pixels.end(), static_cast<size_t>(count), value);
      rowWidth += count;
    }
    width = rowWidth;
  }
  return pixels;
}

// One picture with its expected code. secondFieldOffset is the byte where the odd display rows
// start; for a picture of one row it equals the size of the data.
struct CodeCase {
  const char* name;
  std::vector<Runs> rows;
  Bytes data;
  uint16_t secondFieldOffset;
};

TEST(QuibRle, CodesRowsAsSpecified) {
  // A run is coded as length * 4 + value in one to four nibbles: 3 of 1 is D, 4 of 2 is 12, 16 of
  // 1 is 041, 64 of 3 is 0103. A run above 255 that reaches the row end becomes length 0, so 256
  // of 2 is 0002. Otherwise it is cut up: 300 of 0 becomes 255 and 45, 03FC and 0B4. Each row is
  // padded to a full byte, and rows 0, 2, 4 come before rows 1, 3, 5.
  const CodeCase cases[] = {
      {"255 pixels of 1", {{{255, 1}}}, {0x03, 0xFD}, 2},
      {"256 pixels of 2 reach the row end", {{{256, 2}}}, {0x00, 0x02}, 2},
      {"a whole 720-pixel row", {{{720, 3}}}, {0x00, 0x03}, 2},
      {"300 of 0 then 20 of 1", {{{300, 0}, {20, 1}}}, {0x03, 0xFC, 0x0B, 0x40, 0x51}, 5},
      {"four of 0 then one of 2, padded", {{{4, 0}, {1, 2}}}, {0x10, 0x60}, 2},
      {"600 equal then another value", {{{600, 1}, {1, 2}}}, {0x03, 0xFD, 0x03, 0xFD, 0x01, 0x69, 0x60}, 7},
      {"256 of 0 then one of 1", {{{256, 0}, {1, 1}}}, {0x03, 0xFC, 0x45}, 3},
      {"run lengths at each code boundary",
       {{{3, 1}, {4, 2}, {15, 3}, {16, 1}, {63, 2}, {64, 3}}},
       {0xD1, 0x23, 0xF0, 0x41, 0x0F, 0xE0, 0x10, 0x30},
       8},
      {"3 x 2 of 1: both fields one byte", {{{3, 1}}, {{3, 1}}}, {0xD0, 0xD0}, 1},
      {"fields interlace display rows", {{{2, 1}}, {{2, 2}}, {{2, 3}}}, {0x90, 0xB0, 0xA0}, 2},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    int width = 0;
    const std::vector<uint8_t> pixels = pixelsFromRows(c.rows, width);
    const int height = static_cast<int>(c.rows.size());
    const Bytes bits = quibtest::packBottomUp(pixels, width, height);
    // Starts at a wrong value so that a coder that forgets to set the size is noticed.
    uint32_t dataSize = 99;
    auto info = encodeQuibRle(bits, width, height, dataSize);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(dataSize, c.data.size());
    EXPECT_EQ(info->data, c.data);
    EXPECT_EQ(info->secondFieldOffset, c.secondFieldOffset);
    EXPECT_EQ(info->width, width);
    EXPECT_EQ(info->height, height);
    // The coder leaves the maker's fields cleared.
    EXPECT_EQ(info->left + info->top + info->right + info->bottom, 0);
    EXPECT_EQ(std::string(info->timeText, kQuibTimeTextLength), std::string(kQuibTimeTextLength, '\0'));
  }
}

TEST(QuibRle, EmptyPicturesGiveHeaderOnlyPackets) {
  const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {7, 0}};
  for (const auto& [width, height] : sizes) {
    uint32_t dataSize = 99;
    auto info = encodeQuibRle({}, width, height, dataSize);
    ASSERT_NE(info, nullptr) << width << "x" << height;
    EXPECT_EQ(dataSize, 0u);
    auto packet = buildQuibPacket(*info, dataSize);
    ASSERT_TRUE(packet.has_value());
    // The header alone: 27 characters of time text, seven two-byte fields and four palette entries
    // of three bytes, 27 + 14 + 12 = 53.
    EXPECT_EQ(packet->size(), 53u);
  }
}

TEST(QuibRle, RefusesWhatTheCodeCannotCarry) {
  uint32_t dataSize = 0;
  // 361 bytes hold 722 pixels, enough for both widths tried below, so the refusal of 721 comes
  // from the width limit and not from a short buffer.
  const Bytes wideRow(361, 0x11);
  EXPECT_EQ(encodeQuibRle(wideRow, 721, 1, dataSize), nullptr) << "wider than 720";
  EXPECT_NE(encodeQuibRle(wideRow, 720, 1, dataSize), nullptr);
  EXPECT_EQ(encodeQuibRle(wideRow, -1, 1, dataSize), nullptr);
  EXPECT_EQ(encodeQuibRle(wideRow, 2, -1, dataSize), nullptr);

  // Pixel values take the low two bits of a code, so only 0 to 3 can be coded even though the
  // packed input has room for 0 to 15.
  const Bytes withFour = {0x12, 0x34};
  EXPECT_EQ(encodeQuibRle(withFour, 4, 1, dataSize), nullptr) << "value 4 would run into the length bits";
  const Bytes highNibbleOnly = {0x30, 0x0F};
  EXPECT_NE(encodeQuibRle(highNibbleOnly, 3, 1, dataSize), nullptr) << "the unused last nibble is not a pixel";

  const Bytes threeBytes = {0x11, 0x11, 0x11};
  EXPECT_EQ(encodeQuibRle(threeBytes, 7, 1, dataSize), nullptr) << "7 pixels need 4 bytes";
  // Rows are packed without padding between them: 3 by 2 is six pixels and fits three bytes,
  // although each row has an odd width. 5 by 2 is ten pixels and needs five.
  EXPECT_NE(encodeQuibRle(threeBytes, 3, 2, dataSize), nullptr);
  EXPECT_EQ(encodeQuibRle(threeBytes, 5, 2, dataSize), nullptr);

  // Alternating pixels code one nibble each: 366 rows of 720 make a first field beyond the 16-bit offset.
  std::vector<uint8_t> noisy(720 * 366);
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<uint8_t>(i % 2);
  const Bytes noisyBits = quibtest::packBottomUp(noisy, 720, 366);
  // Each noisy row takes 720 nibbles, 360 bytes. The first field of 366 rows has 183 of them,
  // 65880 bytes, which is over 65535; with 360 rows it has 180, 64800 bytes, and fits. The limit
  // concerns the offset only, as the whole code of 129600 bytes is accepted.
  EXPECT_EQ(encodeQuibRle(noisyBits, 720, 366, dataSize), nullptr);
  EXPECT_NE(encodeQuibRle(noisyBits, 720, 360, dataSize), nullptr);
  EXPECT_EQ(dataSize, 720u * 360 / 2);
}

// Rows made of runs whose lengths span every code size, including runs longer than 255 pixels.
std::vector<uint8_t> randomPicture(std::mt19937& random, int width, int height) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  std::uniform_int_distribution<int> value(0, 3);
  std::uniform_int_distribution<int> scale(0, 4);
  for (int row = 0; row < height; ++row) {
    int x = 0;
    while (x < width) {
      // The first four limits are the longest runs that one, two, three and four nibbles can
      // carry, and 720 brings in runs that must be cut up or coded to the row end. Neighbouring
      // runs may draw the same value and so merge into a longer one.
      const int limits[] = {3, 15, 63, 255, 720};
      std::uniform_int_distribution<int> length(1, limits[scale(random)]);
      // The last run is shortened to end exactly at the row's width, since a run does not continue
      // into the next row.
      const int run = std::min(length(random), width - x);
      pixels.insert(pixels.end(), static_cast<size_t>(run), static_cast<uint8_t>(value(random)));
      x += run;
    }
  }
  return pixels;
}

TEST(QuibRle, DecodingTheCodeGivesThePictureBackAtEveryWidth) {
  // The fixed seed gives the same engine sequence on each run. Heights from 1 to 6 include single
  // rows, where the second field is empty, and odd heights, where the first field has one row
  // more.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> heights(1, 6);
  for (int width = 1; width <= kQuibMaxWidth; ++width) {
    const int height = heights(random);
    const std::vector<uint8_t> pixels = randomPicture(random, width, height);
    uint32_t dataSize = 0;
    auto info = encodeQuibRle(quibtest::packBottomUp(pixels, width, height), width, height, dataSize);
    ASSERT_NE(info, nullptr) << "width " << width;
    info->left = 1;
    auto packet = buildQuibPacket(*info, dataSize);
    ASSERT_TRUE(packet.has_value());
    std::string error;
    auto decoded = quibtest::decodeQuibPacket(*packet, &error);
    ASSERT_TRUE(decoded.has_value()) << "width " << width << ": " << error;
    ASSERT_EQ(decoded->pixels, pixels) << "width " << width << " height " << height;
  }
}

TEST(QuibRle, LaysTheRecordOutInPacketOrder) {
  // Nearly every byte gets its own value, so two swapped fields or a wrong byte order change the
  // expected packet. Two-byte fields are stored low byte first: width 0x0102 becomes 02 01. The
  // builder does not check the fields against each other, as the offset 0x0D0E passes with three
  // bytes of data.
  QuibPacketInfo info;
  const std::string time = "[01:02:03.456-07:08:09.012]";
  std::copy(time.begin(), time.end(), info.timeText);
  info.width = 0x0102;
  info.height = 0x0304;
  info.left = 0x0506;
  info.top = 0x0708;
  info.right = 0x090A;
  info.bottom = 0x0B0C;
  info.secondFieldOffset = 0x0D0E;
  info.palette[0] = {1, 2, 3};
  info.palette[1] = {4, 5, 6};
  info.palette[2] = {7, 8, 9};
  info.palette[3] = {10, 11, 12};
  info.data = {0xAA, 0xBB, 0xCC};

  auto packet = buildQuibPacket(info, 3);
  ASSERT_TRUE(packet.has_value());
  Bytes expected(time.begin(), time.end());
  const Bytes fields = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 1,
                        2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   0xAA, 0xBB, 0xCC};
  expected.insert(expected.end(), fields.begin(), fields.end());
  EXPECT_EQ(*packet, expected);

  // The 53-byte header plus two bytes of data. The size argument decides, not the length of the
  // data vector, but it may not exceed that length.
  EXPECT_EQ(buildQuibPacket(info, 2)->size(), 55u) << "only dataSize bytes are taken";
  EXPECT_FALSE(buildQuibPacket(info, 4).has_value()) << "more data than the record holds";
}

TEST(QuibRle, PutNibbleKeepsTheOtherHalf) {
  // Nibble 0 is the high half of the first byte and nibble 3 the low half of the second. The
  // second byte goes from 00 to 09 and then to F9, so the later write of nibble 2 must keep the 9.
  uint8_t buffer[2] = {0xFF, 0x00};
  putNibble(buffer, 0, 0x2);
  putNibble(buffer, 3, 0x9);
  putNibble(buffer, 2, 0x1F);  // only the low four bits count
  EXPECT_EQ(buffer[0], 0x2F);
  EXPECT_EQ(buffer[1], 0xF9);
}

}  // namespace
