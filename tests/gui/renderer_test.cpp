#include "gui/core/renderer.h"
#include "gui/core/outline.h"
#include "gui/core/srt_util.h"
#include "gui/core/subtitle_layout.h"
#include "gui/core/tagged_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using namespace rendsy::core;

// Every character 10 pixels wide, except "." (1) and "!" (3); bold adds 1 a character; lines 26 high.
class FakeMeasurer : public TextMeasurer {
 public:
  int32_t width(std::u16string_view text, const TextStyle& style) override {
    int32_t total = 0;
    for (char16_t c : text) total += (c == u'.' ? 1 : c == u'!' ? 3 : 10) + (style.bold ? 1 : 0);
    return total;
  }
  int32_t lineHeight() override { return 26; }
};

RenderSettings plainSettings() {
  RenderSettings s;
  s.forceBold = false;
  return s;
}

TEST(Renderer, LayoutOfOneLine) {
  FakeMeasurer measurer;
  const SubtitleLayout layout = layoutSubtitle(u"abcdefghij", 1, plainSettings(), measurer);
  EXPECT_EQ(layout.maxWidth, 100);
  EXPECT_EQ(layout.textRect, (Rect{308, 460, 412, 490}));
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_EQ(layout.lines[0].y, 462);
  ASSERT_EQ(layout.lines[0].runs.size(), 1u);
  EXPECT_EQ(layout.lines[0].runs[0].x, 310);
}

TEST(Renderer, OddWidthDifferencesRoundHalfToEven) {
  FakeMeasurer measurer;
  struct Case {
    std::u16string text;
    int32_t left0;
  };
  for (const Case& c : {Case{u"abcdefghij.", 310}, Case{u"abcdefghij!", 308}}) {
    const SubtitleLayout layout = layoutSubtitle(c.text, 1, plainSettings(), measurer);
    EXPECT_EQ(layout.lines[0].runs[0].x, c.left0);
    EXPECT_EQ(layout.textRect.left, c.left0 - 2);
  }
  // A shorter second line is centred inside the block with the same rounding.
  const SubtitleLayout two = layoutSubtitle(u"abcdefghij\r\nabcd!", 2, plainSettings(), measurer);
  EXPECT_EQ(two.lines[1].runs[0].x, 308 + roundHalfEven((100 - 43) / 2.0) + 2);
  EXPECT_EQ(two.lines[1].y, two.lines[0].y + 26);
}

TEST(Renderer, DialoguesAreSetFlushLeftUnlessCentred) {
  FakeMeasurer measurer;
  RenderSettings s = plainSettings();
  const SubtitleLayout dialogue = layoutSubtitle(u"<i>-Yes, sir</i>\r\n-No", 2, s, measurer);
  EXPECT_TRUE(dialogue.dialogue);
  for (const PlacedLine& line : dialogue.lines) EXPECT_EQ(line.runs[0].x, dialogue.textRect.left + 2);
  EXPECT_TRUE(layoutSubtitle(u"-a\r\nbcd", 2, s, measurer).dialogue);
  EXPECT_FALSE(layoutSubtitle(u"a-b", 1, s, measurer).dialogue);
  s.centerDialogs = true;
  const SubtitleLayout centred = layoutSubtitle(u"-Yes, sir\r\n-No", 2, s, measurer);
  EXPECT_FALSE(centred.dialogue);
  EXPECT_GT(centred.lines[1].runs[0].x, centred.textRect.left + 2);
}

TEST(Renderer, BlockHoldsEveryLineEvenWhenTheRowSaysFewer) {
  FakeMeasurer measurer;
  const SubtitleLayout layout = layoutSubtitle(u"one\r\ntwo\r\nthree", 2, plainSettings(), measurer);
  EXPECT_EQ(layout.blockLines, 3);
  EXPECT_EQ(layout.textRect.bottom, 540 - 50);
  EXPECT_EQ(layout.textRect.top, 540 - 50 - 3 * 26 - 4);
  EXPECT_LE(layout.lines.back().y + 26, layout.textRect.bottom - 2);
  EXPECT_EQ(layoutSubtitle(u"one", 3, plainSettings(), measurer).blockLines, 3);
}

TEST(Renderer, OneTagReadingForMeasuringAndDrawing) {
  // Styles carry across lines until closed; mixed brackets pair; incomplete tags and lone brackets are text.
  const std::vector<StyledLine> lines = parseTaggedText(u"a<i>b\r\nc{/i}d<u}e a < b > c <x> <", TextStyle{});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (StyledLine{{u"a", {}}, {u"b", {false, true}}}));
  ASSERT_EQ(lines[1].size(), 3u);
  EXPECT_EQ(lines[1][0], (StyledRun{u"c", {false, true}}));
  EXPECT_EQ(lines[1][1], (StyledRun{u"d", {}}));
  EXPECT_EQ(lines[1][2], (StyledRun{u"e a < b > c <x> <", {false, false, true}}));

  // Forced bold ignores bold tags; without it they count, and the measured width follows the style.
  FakeMeasurer measurer;
  RenderSettings s = plainSettings();
  EXPECT_EQ(layoutSubtitle(u"{b}ab{/b}c", 1, s, measurer).maxWidth, 32);
  s.forceBold = true;
  const SubtitleLayout bold = layoutSubtitle(u"{b}ab{/b}c", 1, s, measurer);
  EXPECT_EQ(bold.maxWidth, 33);
  ASSERT_EQ(bold.lines[0].runs.size(), 1u);
  EXPECT_TRUE(bold.lines[0].runs[0].style.bold);
  // Plain text hides the tags but keeps the base style.
  s.usePlainText = true;
  s.forceBold = false;
  const SubtitleLayout plain = layoutSubtitle(u"<i>ab</i>c", 1, s, measurer);
  EXPECT_EQ(plain.maxWidth, 30);
  EXPECT_EQ(plain.lines[0].runs[0].text, u"abc");
  EXPECT_FALSE(plain.lines[0].runs[0].style.italic);
}

TEST(Renderer, ReferenceLines) {
  RenderSettings s;
  ReferenceLines lines = referenceLines(s, Rect{1, 2, 3, 4});
  EXPECT_EQ(lines.movieBox, (Rect{0, 72, 720, 468}));  // c = 396
  EXPECT_EQ(lines.safeArea, (Rect{36, 27, 684, 513}));
  EXPECT_EQ(lines.textRect, (Rect{1, 2, 3, 4}));
  s.multipleOf16 = true;
  EXPECT_EQ(referenceLines(s, {}).movieBox, (Rect{0, 78, 720, 462}));  // c = 384
  s.stretchMovieBox = false;
  EXPECT_EQ(referenceLines(s, {}).movieBox, (Rect{40, 94, 680, 446}));
}

TEST(Renderer, SquareDilationEqualsStampingAtEveryOffset) {
  std::mt19937 random(7);
  for (int32_t radius = 1; radius <= 10; ++radius) {
    const int32_t width = 37, height = 23;
    std::vector<uint8_t> mask(width * height);
    for (uint8_t& v : mask) v = random() % 29 == 0;
    std::vector<uint8_t> stamped(mask.size());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (mask[y * width + x])
          for (int32_t p = -radius; p <= radius; ++p)
            for (int32_t q = -radius; q <= radius; ++q)
              if (x + p >= 0 && x + p < width && y + q >= 0 && y + q < height) stamped[(y + q) * width + x + p] = 1;
    EXPECT_EQ(dilateSquare(mask, width, height, radius), stamped) << radius;
  }
}

// The real font: faces are index 2, the outline is exactly the face grown by the outline width, nothing else.
TEST(Renderer, PixelsWithTheRealFont) {
  SubtitleRenderer renderer;
  RenderSettings s;
  s.outLineWidth = 3;
  s.backGroundColor = s.outLineColor = s.subtitleColor = 0x808080;  // equal colours still give distinct indices
  const RenderedSubtitle r = renderer.render(u"Hello <i>World</i>!\r\n<u>two</u> {s}lines{/s}", 2, s);
  const platform::IndexedPicture& picture = r.picture;
  ASSERT_EQ(picture.width(), 720);
  ASSERT_EQ(picture.height(), 540);
  std::set<uint8_t> used(picture.pixels().begin(), picture.pixels().end());
  EXPECT_EQ(used, (std::set<uint8_t>{0, 1, 2}));

  std::vector<uint8_t> face(picture.pixels().size());
  for (size_t i = 0; i < face.size(); ++i) face[i] = picture.pixels()[i] == kFaceIndex;
  const std::vector<uint8_t> grown = dilateSquare(face, picture.width(), picture.height(), s.outLineWidth);
  for (size_t i = 0; i < face.size(); ++i)
    ASSERT_EQ(picture.pixels()[i] != kBackgroundIndex, grown[i] != 0) << "pixel " << i % 720 << ", " << i / 720;

  // Everything drawn lies inside the text rectangle.
  const Rect& rect = r.layout.textRect;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = 0; x < picture.width(); ++x)
      if (picture.at(x, y) != kBackgroundIndex) {
        ASSERT_GE(x, rect.left);
        ASSERT_LT(x, rect.right);
        ASSERT_GE(y, rect.top);
        ASSERT_LT(y, rect.bottom);
      }

  const auto palette = subtitlePalette(s);
  EXPECT_EQ(palette[3], (RgbColour{255, 255, 0}));
  for (size_t i = 4; i < palette.size(); ++i) EXPECT_EQ(palette[i], (RgbColour{0, 0, 0}));
}

TEST(Renderer, PaletteTakesTheLowByteAsRed) {
  RenderSettings s;
  s.backGroundColor = 0x203040;
  const auto palette = subtitlePalette(s);
  EXPECT_EQ(palette[0], (RgbColour{0x40, 0x30, 0x20}));
  EXPECT_EQ(palette[1], (RgbColour{0, 0, 0}));
  EXPECT_EQ(palette[2], (RgbColour{255, 255, 255}));
}

}  // namespace
