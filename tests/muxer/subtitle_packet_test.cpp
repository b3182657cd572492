/*
 * Places subtitle pictures in video frames, builds whole packets from them and draws menu buttons,
 * checking each result against worked values. Packets are decoded again by a test decoder, so the
 * time text, placement, palette and pixels are compared after a full round trip. Menu pictures
 * take the similar route of draw, pack and unpack, and are then judged by counting palette indices
 * in bands of rows.
 */
#include "muxer/subtitles/subtitle_packet.h"
#include "muxer/subtitles/menu_text_rasteriser.h"
#include "tests/common/quib_decoder.h"
#include "tests/muxer/subtitle_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Right and bottom are inclusive except in the full-frame case, which expects 720 and 480
// themselves. For 600 x 60 in 720 x 480, left is 360 - 300 = 60 and right 60 + 599 = 659; the
// bottom is 480 - 48 = 432, raised to the odd 433, so top is 433 - 59 = 374.
struct PlacementCase {
  const char* name;
  int32_t width, height, frameWidth, frameHeight;
  bool fullFrame;
  int left, top, right, bottom;  // -1 in left: refused
};

TEST(SubtitleBuilder, PlacesPicturesInTheFrame) {
  const PlacementCase cases[] = {
      {"600 x 60 at the bottom of 720 x 480", 600, 60, 720, 480, false, 60, 374, 659, 433},
      {"300 x 61", 300, 61, 720, 480, false, 210, 373, 509, 433},
      {"601 wide: 360 - 300 is even already", 601, 20, 720, 480, false, 60, 414, 660, 433},
      {"an odd left edge is raised by one", 598, 20, 720, 480, false, 62, 414, 659, 433},
      {"576 lines: bottom 519, odd already", 600, 60, 720, 576, false, 60, 460, 659, 519},
      {"an even bottom line is raised by one: 500 - 50 gives 451", 100, 10, 720, 500, false, 310, 442, 409, 451},
      {"full frame", 720, 480, 720, 480, true, 0, 0, 720, 480},
      {"taller than the room above the bottom line: moved up into the frame", 712, 472, 720, 480, false, 4, 0, 715,
       471},
      {"exactly the room above the bottom line", 712, 434, 720, 480, false, 4, 0, 715, 433},
      {"a right edge past the frame is moved back", 719, 10, 720, 480, false, 1, 424, 719, 433},
      {"an empty picture", 0, 0, 720, 480, false, 360, 434, 359, 433},
      {"wider than the frame", 728, 10, 720, 480, false, -1, 0, 0, 0},
      {"taller than the frame", 8, 481, 720, 480, false, -1, 0, 0, 0},
      {"a frame beyond 16-bit edges", 8, 8, 70000, 480, false, -1, 0, 0, 0},
      {"no frame", 0, 0, 0, 0, true, -1, 0, 0, 0},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto placement = placeQuibPicture(c.width, c.height, c.frameWidth, c.frameHeight, c.fullFrame);
    // A refused case has no meaningful edges, so the comparison ends here, before the optional
    // would be dereferenced.
    if (c.left < 0) {
      EXPECT_FALSE(placement.has_value());
      continue;
    }
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->left, c.left);
    EXPECT_EQ(placement->top, c.top);
    EXPECT_EQ(placement->right, c.right);
    EXPECT_EQ(placement->bottom, c.bottom);
  }
}

TEST(SubtitleBuilder, MakesPacketsWithPlacementAndPalette) {
  std::mt19937 random(7);
  std::vector<uint8_t> pixels(600 * 60);
  // The fixed seed gives the same picture on each run. The remainder keeps indices within 0 to 2,
  // so palette entry 3 is checked below although no pixel uses it.
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % 3);
  const std::vector<uint8_t> bits = quibtest::packBottomUp(pixels, 600, 60);
  uint32_t packetSize = 0;
  const auto packet = makeQuibPacket(bits, 600, 60, 720, 480, "[00:00:01.000-00:00:02.500]", packetSize, false);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(packetSize, packet->size());
  std::string error;
  const auto decoded = quibtest::decodeQuibPacket(*packet, &error);
  ASSERT_TRUE(decoded.has_value()) << error;
  EXPECT_EQ(decoded->timeText, "[00:00:01.000-00:00:02.500]");
  EXPECT_EQ(decoded->width, 600);
  EXPECT_EQ(decoded->height, 60);
  // The same edges as in the first placement case, here read back from the packet.
  EXPECT_EQ(decoded->left, 60);
  EXPECT_EQ(decoded->top, 374);
  EXPECT_EQ(decoded->right, 659);
  EXPECT_EQ(decoded->bottom, 433);
  const std::array<std::array<uint8_t, 3>, 4> palette = {{{0, 0, 0}, {32, 32, 32}, {255, 255, 255}, {255, 0, 0}}};
  EXPECT_EQ(decoded->palette, palette);
  EXPECT_EQ(decoded->pixels, pixels);

  EXPECT_FALSE(makeQuibPacket(bits, 600, 60, 500, 480, "", packetSize, false).has_value()) << "wider than the frame";
  // A refusal resets the size, which still held the length of the packet built above.
  EXPECT_EQ(packetSize, 0u);
  // Ten bytes cannot hold 600 x 60 pixels, so the builder must check the buffer length against the
  // dimensions.
  EXPECT_FALSE(makeQuibPacket(std::span(bits).first(10), 600, 60, 720, 480, "", packetSize, false).has_value());
}

TEST(SubtitleBuilder, DrawsMenuButtonsWithTheirHighlight) {
  MenuTextRasteriser rasteriser(subtitletest::pinnedFont());
  // A width that is no multiple of 8: rows are packed all the same.
  const int32_t width = 718, height = 480;
  ASSERT_TRUE(rasteriser.setup(width, height));
  // Both buttons go into one picture. Their y values of 50 and 150 fall in the separate bands 40
  // to 99 and 140 to 199 that are counted below.
  ASSERT_TRUE(rasteriser.drawLines({u"Play"}, 50, 50, false));
  ASSERT_TRUE(rasteriser.drawLines({u"Chapters"}, 50, 150, true));
  const uint8_t* pixels = nullptr;
  uint32_t size = 0;
  rasteriser.finish(pixels, size);
  // Two pixels share a byte: 718 x 480 / 2 = 172320, with 359 bytes a row and no padding.
  ASSERT_EQ(size, static_cast<uint32_t>(width * height / 2));
  const std::vector<uint8_t> unpacked = quibtest::unpackBottomUp({pixels, size}, width, height);
  EXPECT_EQ(unpacked, rasteriser.picture().pixels());

  // The plain button: grey outline around white text; the highlighted one: white outline around red text.
  auto countIn = [&](int top, int bottom, uint8_t index) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      // Each comparison adds 0 or 1, and the bottom row itself is left out, so adjoining bands do
      // not overlap.
      for (int x = 0; x < width; ++x) n += unpacked[static_cast<size_t>(y) * width + x] == index;
    }
    return n;
  };
  EXPECT_GT(countIn(40, 100, 1), 0);
  EXPECT_GT(countIn(40, 100, 2), 0);
  EXPECT_EQ(countIn(40, 100, 3), 0);
  EXPECT_EQ(countIn(140, 200, 1), 0);
  EXPECT_GT(countIn(140, 200, 2), 0);
  EXPECT_GT(countIn(140, 200, 3), 0);
  EXPECT_EQ(countIn(0, 40, 0), width * 40) << "nothing above the first button";

  // A new set-up starts from an empty picture.
  ASSERT_TRUE(rasteriser.setup(width, height));
  rasteriser.finish(pixels, size);
  // Background index 0 packs to zero bytes, so anything else would be left over from the earlier
  // buttons.
  for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(pixels[i], 0);
}

}  // namespace
