#include "gui/core/renderer.h"
#include "gui/core/font_set.h"
#include "gui/core/outline.h"
#include "gui/core/srt_util.h"
#include "gui/core/subtitle_layout.h"
#include "gui/core/tagged_text.h"
#include "platform/text_raster/font_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

namespace {

using namespace rendsy::core;

// Every character 10 pixels wide, except "." (1) and "!" (3); bold adds 1 a character; lines 26 high; the italic
// face stands 3 pixels higher above its baseline than the upright ones.
class FakeMeasurer : public TextMeasurer {
 public:
  int32_t width(std::u16string_view text, const TextStyle& style) override {
    int32_t total = 0;
    for (char16_t c : text) total += (c == u'.' ? 1 : c == u'!' ? 3 : 10) + (style.bold ? 1 : 0);
    return total;
  }
  int32_t lineHeight() override { return 26; }
  int32_t ascent(const TextStyle& style) override { return style.italic ? 23 : 20; }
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
  EXPECT_EQ(layout.cellRect, (Rect{308, 460, 412, 490}));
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
    EXPECT_EQ(layout.cellRect.left, c.left0 - 2);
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
  for (const PlacedLine& line : dialogue.lines) EXPECT_EQ(line.runs[0].x, dialogue.cellRect.left + 2);
  EXPECT_TRUE(layoutSubtitle(u"-a\r\nbcd", 2, s, measurer).dialogue);
  EXPECT_FALSE(layoutSubtitle(u"a-b", 1, s, measurer).dialogue);
  s.centerDialogs = true;
  const SubtitleLayout centred = layoutSubtitle(u"-Yes, sir\r\n-No", 2, s, measurer);
  EXPECT_FALSE(centred.dialogue);
  EXPECT_GT(centred.lines[1].runs[0].x, centred.cellRect.left + 2);
}

TEST(Renderer, BlockHoldsEveryLineEvenWhenTheRowSaysFewer) {
  FakeMeasurer measurer;
  const SubtitleLayout layout = layoutSubtitle(u"one\r\ntwo\r\nthree", 2, plainSettings(), measurer);
  EXPECT_EQ(layout.blockLines, 3);
  EXPECT_EQ(layout.cellRect.bottom, 540 - 50);
  EXPECT_EQ(layout.cellRect.top, 540 - 50 - 3 * 26 - 4);
  EXPECT_LE(layout.lines.back().y + 26, layout.cellRect.bottom - 2);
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
  const Rect& rect = r.textRect;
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

TEST(Renderer, RunsOfALineShareItsLargestAscent) {
  FakeMeasurer measurer;
  const SubtitleLayout layout = layoutSubtitle(u"ab<i>cd</i>\r\nef", 2, plainSettings(), measurer);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].baseline, layout.lines[0].y + 23);
  EXPECT_EQ(layout.lines[1].baseline, layout.lines[1].y + 20);
}

// The rectangle of every pixel of one index or more (outline and face), or none.
std::optional<Rect> inkBounds(const platform::IndexedPicture& picture) {
  std::optional<Rect> bounds;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = 0; x < picture.width(); ++x) {
      if (picture.at(x, y) == kBackgroundIndex) continue;
      if (!bounds) bounds = Rect{x, y, x + 1, y + 1};
      bounds = Rect{std::min(bounds->left, x), std::min(bounds->top, y), std::max(bounds->right, x + 1),
                    std::max(bounds->bottom, y + 1)};
    }
  return bounds;
}

bool encloses(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

std::string describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// The default font ("Arial" as the system resolves it) and a second one, at the default size and a large one.
struct FontCase {
  const char* family;
  int32_t points;
};
constexpr FontCase kFonts[] = {{"Arial", 22}, {"Arial", 40}, {"DejaVu Serif", 22}, {"DejaVu Serif", 40}};

// Accented capitals (stacked accents most of all) rise above the fonts' ascent, cedillas and italic descenders
// reach below the descent, italic overhangs leave the advance to the right. The text rectangle, which the export
// cuts out, still holds every face and outline pixel.
TEST(Renderer, TextRectangleHoldsEveryDrawnPixel) {
  const std::u16string texts[] = {u"\u00C9cole",
                                  u"\u00D6l \u00C5r",
                                  u"\u01FA\u01D5\u1E4E",
                                  u"\u0162\u015E\u0122 \u00C7a",
                                  u"<i>gjpqy</i>",
                                  u"<i>ffff</i>",
                                  u"\u01FA\u00C5 <i>\u00D6g</i>\r\n<i>gjpqy f</i>"};
  SubtitleRenderer renderer;
  bool above = false, below = false, right = false;
  for (const FontCase& font : kFonts)
    for (bool bold : {true, false})
      for (const std::u16string& text : texts) {
        RenderSettings s;
        s.subtitleFontName = font.family;
        s.subTitleSize = font.points;
        s.forceBold = bold;
        const RenderedSubtitle r = renderer.render(text, 1, s);
        const std::optional<Rect> ink = inkBounds(r.picture);
        ASSERT_TRUE(ink);
        SCOPED_TRACE(std::string(font.family) + " " + std::to_string(font.points) + (bold ? " bold " : " ") +
                     testing::PrintToString(text) + ": " + describe(*ink) + " in " + describe(r.textRect));
        EXPECT_TRUE(encloses(r.textRect, *ink));
        EXPECT_TRUE(encloses(r.textRect, r.layout.cellRect));
        above = above || ink->top < r.layout.cellRect.top;
        below = below || ink->bottom > r.layout.cellRect.bottom;
        right = right || ink->right > r.layout.cellRect.right;
      }
  // The table is meant to show the fault on every side where it occurs.
  EXPECT_TRUE(above && below && right) << above << below << right;
}

// The lowest face row of the columns [left, right).
int32_t lowestFaceRow(const platform::IndexedPicture& picture, int32_t left, int32_t right) {
  for (int32_t y = picture.height() - 1; y >= 0; --y)
    for (int32_t x = left; x < right; ++x)
      if (picture.at(x, y) == kFaceIndex) return y;
  return -1;
}

// Runs of other faces on one line stand on one baseline, whatever ascent each face has.
TEST(Renderer, RunsOfOtherFacesShareTheBaseline) {
  SubtitleRenderer renderer;
  bool ascentsDiffer = false;
  for (const FontCase& font : kFonts) {
    // Otherwise the italic runs come from the upright face and prove nothing.
    const auto upright = platform::matchFont({font.family, platform::FontWeight::Regular, false});
    const auto italic = platform::matchFont({font.family, platform::FontWeight::Regular, true});
    ASSERT_TRUE(upright && italic);
    ASSERT_NE(upright->path, italic->path) << font.family << " has no italic face installed";
    FontSet faces(font.family, font.points);
    for (const std::u16string text : {u"<i>xxxx</i>xxxx", u"xxxx<i>xxxx</i>", u"<b>xxxx</b>xxxx", u"xxxx<b>xxxx</b>"}) {
      RenderSettings s;
      s.subtitleFontName = font.family;
      s.subTitleSize = font.points;
      s.forceBold = false;
      const RenderedSubtitle r = renderer.render(text, 1, s);
      ASSERT_EQ(r.layout.lines.size(), 1u);
      const std::vector<PlacedRun>& runs = r.layout.lines[0].runs;
      ASSERT_EQ(runs.size(), 2u);
      ascentsDiffer = ascentsDiffer || faces.ascent(runs[0].style) != faces.ascent(runs[1].style);
      // "x" stands flat on the baseline in every face. The middle half of each run only: a slanted run reaches
      // into its neighbour's columns.
      const int32_t quarter = (runs[1].x - runs[0].x) / 4;
      const int32_t first = lowestFaceRow(r.picture, runs[0].x + quarter, runs[1].x - quarter);
      const int32_t second = lowestFaceRow(r.picture, runs[1].x + quarter, runs[1].x + 3 * quarter);
      EXPECT_GT(first, 0);
      EXPECT_EQ(first, second) << font.family << " " << font.points << " " << testing::PrintToString(text);
    }
  }
  EXPECT_TRUE(ascentsDiffer) << "every face of the table has the same ascent";
}

// Where one character of a placed line stands: its advance [left, right), in the style of its run.
struct CharacterCell {
  char16_t character;
  int32_t left;
  int32_t right;
  TextStyle style;
};

// Every character of the line, at the advances the font set measures, which must add up to each run's width.
std::vector<CharacterCell> cellsOf(const PlacedLine& line, FontSet& fonts) {
  std::vector<CharacterCell> cells;
  for (const PlacedRun& run : line.runs) {
    int32_t x = run.x;
    for (const char16_t character : run.text) {
      const int32_t width = fonts.width(std::u16string(1, character), run.style);
      cells.push_back({character, x, x + width, run.style});
      x += width;
    }
    EXPECT_EQ(x - run.x, fonts.width(run.text, run.style)) << testing::PrintToString(run.text);
  }
  return cells;
}

// Face pixels in the middle half of a cell's columns, so that no neighbour's overhang counts.
int32_t facePixelsIn(const platform::IndexedPicture& picture, const CharacterCell& cell) {
  const int32_t quarter = (cell.right - cell.left) / 4;
  int32_t count = 0;
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = cell.left + quarter; x < cell.right - quarter; ++x) count += picture.at(x, y) == kFaceIndex;
  return count;
}

// The face pixels of the columns [left, right), from a line height above the baseline to half of one below.
std::vector<uint8_t> facePattern(const platform::IndexedPicture& picture, int32_t left, int32_t right,
                                 int32_t baseline, int32_t lineHeight) {
  std::vector<uint8_t> pattern;
  for (int32_t y = baseline - lineHeight; y < baseline + lineHeight / 2; ++y)
    for (int32_t x = left; x < right; ++x) pattern.push_back(picture.at(x, y) == kFaceIndex);
  return pattern;
}

// What the missing-glyph box of a style looks like, where its advance is `width`; empty for another width.
std::vector<uint8_t> boxPattern(FontSet& fonts, const TextStyle& style, int32_t width) {
  const std::u16string box = u"\u0378";
  if (fonts.width(box, style) != width) return {};
  const int32_t lineHeight = fonts.lineHeight();
  platform::IndexedPicture picture(width + 2 * lineHeight, 3 * lineHeight);
  fonts.draw(picture, lineHeight, 2 * lineHeight, box, style, kFaceIndex);
  return facePattern(picture, lineHeight, lineHeight + width, 2 * lineHeight, lineHeight);
}

// Subtitles in five scripts, in the families the settings offer: none of them has every script, yet every
// character leaves face pixels in its own place, none is drawn as the missing-glyph box, and the line is as wide
// as its characters.
TEST(Renderer, EveryCharacterOfFiveScriptsLeavesFacePixels) {
  const std::u16string texts[] = {u"Tiếng Việt có dấu: ử ữ ự ỹ", u"Ελληνικά <i>γράμματα</i>", u"Кириллица <b>ёжик</b>",
                                  u"עברית שלום", u"中文字幕 <i>ひらがな</i> 한국어"};
  SubtitleRenderer renderer;
  for (const char* family : {"Arial", "Times New Roman", "Courier New"})
    for (const bool bold : {false, true}) {
      RenderSettings s;
      s.subtitleFontName = family;
      s.forceBold = bold;
      FontSet fonts(family, s.subTitleSize);
      for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(family) + (bold ? " bold " : " ") + testing::PrintToString(text));
        const RenderedSubtitle r = renderer.render(text, 1, s);
        ASSERT_EQ(r.layout.lines.size(), 1u);
        const std::vector<CharacterCell> cells = cellsOf(r.layout.lines[0], fonts);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.back().right - cells.front().left, r.layout.maxWidth);
        for (const CharacterCell& cell : cells) {
          if (cell.character == u' ') continue;
          EXPECT_GT(cell.right, cell.left) << "U+" << std::hex << int(cell.character);
          EXPECT_GT(facePixelsIn(r.picture, cell), 0) << "U+" << std::hex << int(cell.character) << " vanished";
          const int32_t baseline = r.layout.lines[0].baseline;
          EXPECT_NE(facePattern(r.picture, cell.left, cell.right, baseline, r.layout.lineHeight),
                    boxPattern(fonts, cell.style, cell.right - cell.left))
              << "U+" << std::hex << int(cell.character) << " is drawn as a box";
        }
        const std::optional<Rect> ink = inkBounds(r.picture);
        ASSERT_TRUE(ink);
        EXPECT_TRUE(encloses(r.textRect, *ink)) << describe(*ink) << " in " << describe(r.textRect);
      }
    }
}

// A character no installed face has is drawn as a box in its own cell: the family's own missing glyph where it
// draws one ("Arial"), else a box of ours ("Times New Roman" keeps its missing glyph blank).
TEST(Renderer, ACharacterNoFaceHasDrawsABox) {
  SubtitleRenderer renderer;
  for (const char* family : {"Arial", "Times New Roman", "Courier New"}) {
    SCOPED_TRACE(family);
    RenderSettings s;
    s.subtitleFontName = family;
    s.forceBold = false;
    FontSet fonts(family, s.subTitleSize);
    const RenderedSubtitle r = renderer.render(u"a\u0378b", 1, s);
    const std::vector<CharacterCell> cells = cellsOf(r.layout.lines[0], fonts);
    ASSERT_EQ(cells.size(), 3u);
    const CharacterCell& cell = cells[1];
    ASSERT_GT(cell.right, cell.left);
    std::optional<Rect> box;
    for (int32_t y = 0; y < r.picture.height(); ++y)
      for (int32_t x = cell.left; x < cell.right; ++x) {
        if (r.picture.at(x, y) != kFaceIndex) continue;
        box = box ? Rect{std::min(box->left, x), std::min(box->top, y), std::max(box->right, x + 1),
                         std::max(box->bottom, y + 1)}
                  : Rect{x, y, x + 1, y + 1};
      }
    ASSERT_TRUE(box) << "the character vanished";
    ASSERT_GE(box->width(), 3);
    ASSERT_GE(box->height(), 3);
    for (int32_t x = box->left; x < box->right; ++x) {
      EXPECT_EQ(r.picture.at(x, box->top), kFaceIndex);
      EXPECT_EQ(r.picture.at(x, box->bottom - 1), kFaceIndex);
    }
    for (int32_t y = box->top; y < box->bottom; ++y) {
      EXPECT_EQ(r.picture.at(box->left, y), kFaceIndex);
      EXPECT_EQ(r.picture.at(box->right - 1, y), kFaceIndex);
    }
    EXPECT_NE(r.picture.at((box->left + box->right) / 2, (box->top + box->bottom) / 2), kFaceIndex);
  }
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
