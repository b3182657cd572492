/*
 * Measures and draws text with real fonts and checks the pixels that end up in an IndexedPicture,
 * where index 0 is the untouched background. A font is opened, given a pixel size and only then
 * used; drawText and drawOutline take the top left corner of the text's cell and the index to
 * paint with. The first tests use one fixed face for measuring, filling, outlining and clipping.
 * The later ones let matchFont choose the face and check that a character it lacks comes from
 * another face or appears as a box.
 */
#include "platform/file.h"
#include "platform/text_raster/font_match.h"
#include "platform/text_raster/indexed_picture.h"
#include "platform/text_raster/raster_font.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::IndexedPicture;
using platform::RasterFont;

// One known face, so that what the tests derive from measurement holds on every machine.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Failures are only recorded here, because a fatal assertion needs a function returning void.
// Callers have to stop on a null result themselves.
std::unique_ptr<RasterFont> openFont(int32_t emHeight) {
  std::string error;
  auto font = RasterFont::open(kFontPath, 0, &error);
  EXPECT_NE(font, nullptr) << error;
  if (font) {
    EXPECT_TRUE(font->setPixelSize(emHeight));
  }
  return font;
}

// Bounds are inclusive, so a single pixel has left equal to right. The start values are inside
// out: the first pixel found sets all four sides through min and max, and right stays at -1 only
// if none was found.
struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

// Counts only pixels that hold exactly `index` at the end. Where a later call painted over them
// with another index they no longer belong to the box, so the order of drawing affects the result.
Box boxOf(const IndexedPicture& picture, uint8_t index) {
  Box box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.at(x, y) != index) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(TextRaster, MeasuresAdvancesWithoutKerning) {
  auto font = openFont(28);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->pixelSize(), 28);
  const platform::TextExtent a = font->measure(u"A");
  const platform::TextExtent v = font->measure(u"V");
  const platform::TextExtent av = font->measure(u"AV");
  EXPECT_GT(a.width, 10);
  EXPECT_EQ(av.width, a.width + v.width) << "a kerning pair keeps its plain advances";
  // The height comes from the font at its current size and not from the letters, which is why the
  // empty text below has the same height with a width of 0.
  EXPECT_EQ(av.height, font->ascent() + font->descent());
  EXPECT_GT(font->ascent(), 20);
  EXPECT_GT(font->descent(), 3);
  // The limit is 42 pixels, one and a half times the em height.
  EXPECT_LT(av.height, 28 * 3 / 2);
  EXPECT_EQ(font->measure(u"").width, 0);
  EXPECT_EQ(font->measure(u"").height, av.height);
  // A lone surrogate counts as one replacement character; a pair as one character.
  EXPECT_EQ(font->measure(u"\xD800").width, font->measure(u"\uFFFD").width);
  EXPECT_EQ(font->measure(u"\U0001F600").width * 2, font->measure(u"\U0001F600\U0001F600").width);

  auto larger = openFont(35);
  ASSERT_NE(larger, nullptr);
  EXPECT_GT(larger->measure(u"AV").width, av.width);
  EXPECT_FALSE(larger->setPixelSize(0));
  EXPECT_EQ(larger->pixelSize(), 35) << "a refused size keeps the previous one";
}

TEST(TextRaster, FillsGlyphsInsideTheirCell) {
  auto font = openFont(28);
  ASSERT_NE(font, nullptr);
  const platform::TextExtent extent = font->measure(u"Hg");
  // Drawing is clipped to the picture, so ink outside a tightly sized one would go unnoticed. The
  // margin of 10 on each side catches it.
  IndexedPicture picture(extent.width + 20, extent.height + 20);
  EXPECT_TRUE(font->drawText(picture, 10, 10, u"Hg", 3));
  const Box box = boxOf(picture, 3);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 10);
  // The cell's last column is 10 + width - 1, so one pixel of overhang is allowed on the right.
  // The check of the bottom row allows none.
  EXPECT_LE(box.right, 10 + extent.width);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.bottom, 10 + extent.height - 1);
  // The y given to drawText is the top of the cell, which puts the baseline `ascent` rows below
  // it, near row 10 + ascent.
  EXPECT_LT(box.top, 10 + font->ascent() - 15) << "the capital reaches well above the baseline";
  EXPECT_GT(box.bottom, 10 + font->ascent()) << "the descender reaches below it";
  // Edges are not blended: a pixel is either left alone or gets the index in full.
  for (uint8_t p : picture.pixels()) EXPECT_TRUE(p == 0 || p == 3);
}

TEST(TextRaster, DrawsAnOutlineBandAroundTheFaces) {
  // Odd and even pens are both tried, as half of 3 or 9 is no whole number of pixels while half of
  // 8 is.
  for (const int pen : {3, 8, 9}) {
    SCOPED_TRACE("pen " + std::to_string(pen));
    auto font = openFont(28);
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"Wave, o\u00e9!";
    const platform::TextExtent extent = font->measure(text);
    // This leaves pen + 4 pixels around the cell, more than the half pen the band needs. A clipped
    // band would make the distances measured below too small, and the neighbour checks rely on the
    // margin to stay inside the picture.
    IndexedPicture picture(extent.width + 2 * pen + 8, extent.height + 2 * pen + 8);
    const int x = pen + 4, y = pen + 4;
    // The band goes first so that the text wins wherever the two overlap. In the other order the
    // band could cover parts of the faces.
    EXPECT_TRUE(font->drawOutline(picture, x, y, text, pen, 1));
    EXPECT_TRUE(font->drawText(picture, x, y, text, 2));

    IndexedPicture facesOnly(picture.width(), picture.height());
    font->drawText(facesOnly, x, y, text, 2);
    const Box faces = boxOf(facesOnly, 2);
    // The faces hide the band only where they lie themselves, so the outermost pixels of index 1
    // still mark the band's full reach.
    const Box whole = boxOf(picture, 1);
    // The band reaches half a pen beyond the faces on every side (one pixel of rounding either way).
    EXPECT_NEAR(faces.left - whole.left, pen / 2.0, 1.0);
    EXPECT_NEAR(whole.right - faces.right, pen / 2.0, 1.0);
    EXPECT_NEAR(faces.top - whole.top, pen / 2.0, 1.0);
    EXPECT_NEAR(whole.bottom - faces.bottom, pen / 2.0, 1.0);
    // The faces drawn over the band are exactly the faces drawn alone.
    for (int py = 0; py < picture.height(); ++py) {
      for (int px = 0; px < picture.width(); ++px) {
        ASSERT_EQ(picture.at(px, py) == 2, facesOnly.at(px, py) == 2) << px << "," << py;
        ASSERT_LE(picture.at(px, py), 2);
        if (picture.at(px, py) != 2) continue;
        // All eight neighbours of a face pixel must be face or band. This finds gaps between the
        // two, including those that touch only at a corner, which the box comparison above cannot
        // see.
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            ASSERT_NE(picture.at(px + dx, py + dy), 0) << "face pixel " << px << "," << py << " touches the background";
          }
        }
      }
    }
  }
}

TEST(TextRaster, ClipsToThePicture) {
  auto font = openFont(28);
  ASSERT_NE(font, nullptr);
  const std::u16string text = u"Clip";
  const platform::TextExtent extent = font->measure(text);
  IndexedPicture whole(extent.width + 16, extent.height + 16);
  font->drawOutline(whole, 8, 8, text, 8, 1);
  font->drawText(whole, 8, 8, text, 2);

  // The same text drawn 20 pixels further up and left into a smaller picture is the same picture, cut.
  IndexedPicture cut(whole.width() - 20, whole.height() - 20);
  // The origin moves from 8 to 8 - 20 = -12, so pixel (x, y) here corresponds to (x + 20, y + 20)
  // in the whole picture. Glyphs that begin left of or above the picture must keep their visible
  // part in place.
  font->drawOutline(cut, -12, -12, text, 8, 1);
  font->drawText(cut, -12, -12, text, 2);
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) ASSERT_EQ(cut.at(x, y), whole.at(x + 20, y + 20)) << x << "," << y;
  }
  IndexedPicture empty;
  // A picture without pixels is no error: there is nothing to paint, and the call still succeeds.
  EXPECT_TRUE(font->drawText(empty, 0, 0, text, 2));
  IndexedPicture far(10, 10);
  // Text entirely outside must leave no trace, not even wrapped round to another row.
  font->drawText(far, 5000, -5000, text, 2);
  for (uint8_t p : far.pixels()) EXPECT_EQ(p, 0);
}

TEST(TextRaster, PacksRowsBottomUpWithoutPadding) {
  IndexedPicture picture(3, 2);
  // Top row 1 2 3, bottom row 0 1 2: stored rows bottom first, pixel 3 starts in a low nibble.
  const uint8_t values[2][3] = {{1, 2, 3}, {0, 1, 2}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) picture.set(x, y, values[y][x]);
  }
  // Two pixels share a byte, the first in the high nibble. The sequence 0 1 2 1 2 3 becomes 01,
  // 21, 23, so the middle byte holds the end of the bottom row and the start of the top row.
  EXPECT_EQ(picture.packedBottomUp(), (std::vector<uint8_t>{0x01, 0x21, 0x23}));
  // Right and bottom are exclusive and the rectangle is clipped. What remains is columns 0 and 1
  // of row 1, so the bottom row turns from 0 1 2 into 3 3 2 and only the first byte changes.
  picture.fillRect(-5, 1, 2, 9, 3);
  EXPECT_EQ(picture.packedBottomUp(), (std::vector<uint8_t>{0x33, 0x21, 0x23}));
  // Rectangles beside, above, below or turned inside out change nothing.
  for (const auto& [left, top, right, bottom] :
       {std::array{10, 0, 20, 2}, std::array{-9, 0, -1, 2}, std::array{0, -4, 3, 0}, std::array{2, 0, 1, 2}}) {
    picture.fillRect(left, top, right, bottom, 5);
  }
  EXPECT_EQ(picture.packedBottomUp(), (std::vector<uint8_t>{0x33, 0x21, 0x23}));
  EXPECT_EQ(IndexedPicture(0, 5).packedBottomUp().size(), 0u);
  // A negative width is taken as 0, so no huge size can come from it.
  EXPECT_EQ(IndexedPicture(-3, 5).width(), 0);
}

TEST(TextRaster, RefusesWhatIsNoOutlineFont) {
  std::string error;
  EXPECT_EQ(RasterFont::open("/nonexistent/font.ttf", 0, &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Unlike the path above, this file is there to be read but is a subtitle text, so the refusal
  // must come from its content.
  EXPECT_EQ(RasterFont::open(std::string(PEMU_TEST_DATA_DIR) + "/text/utf8_lf.srt", 0, &error), nullptr);
  auto font = RasterFont::open(kFontPath);
  ASSERT_NE(font, nullptr);
  IndexedPicture picture(10, 10);
  EXPECT_FALSE(font->drawText(picture, 0, 0, u"x", 2)) << "no size set yet";
  // Without a size, measuring gives 0 rather than failing, so the width alone does not tell a
  // caller that setPixelSize was left out.
  EXPECT_EQ(font->measure(u"x").width, 0);
}

// Texts in five scripts and the families the GUI offers for them. None of the Windows families is installed on
// Debian; fontconfig stands their metric-compatible faces in for them, and no one of those has every script.
struct ScriptText {
  const char* script;
  std::u16string text;
};
const ScriptText kScripts[] = {
    {"Vietnamese", u"Tiếng Việt có dấu: ử ữ ự ỹ ǵ ḯ"},
    {"Greek", u"Ελληνικά γράμματα"},
    {"Cyrillic", u"Кириллица ёжик"},
    {"Hebrew", u"עברית שלום"},
    {"CJK", u"中文字幕 ひらがな カタカナ 한국어"},
};
const char* const kFamilies[] = {"Arial", "Times New Roman", "Courier New"};
struct Style {
  platform::FontWeight weight;
  bool italic;
};
const Style kStyles[] = {{platform::FontWeight::Regular, false},
                         {platform::FontWeight::Bold, false},
                         {platform::FontWeight::Regular, true},
                         {platform::FontWeight::Bold, true}};

// An unassigned code point: no face has it.
constexpr char16_t kNoFaceHasIt = 0x0378;

// Passes both the path and the face index of the match to open, since one font file may hold
// several faces. If `file` is given it receives the match, so that a test can ask about the
// coverage of that same face; it stays untouched when nothing matched. As in openFont, callers
// must check for null.
std::unique_ptr<RasterFont> openFamily(const char* family, Style style, int32_t emHeight, platform::FontFile* file) {
  std::optional<platform::FontFile> found = platform::matchFont({family, style.weight, style.italic});
  EXPECT_TRUE(found.has_value()) << family;
  if (!found) return nullptr;
  auto font = RasterFont::open(found->path, found->faceIndex);
  EXPECT_NE(font, nullptr) << found->path;
  if (font) {
    EXPECT_TRUE(font->setPixelSize(emHeight));
  }
  if (file) *file = *found;
  return font;
}

// The faces of `text` drawn with their left edge at `x` into a picture with room around the text.
IndexedPicture facesOf(RasterFont& font, std::u16string_view text, int32_t x = 8) {
  // The margin is `x` on both sides, and the 16 extra rows are 8 above and 8 below the line.
  IndexedPicture picture(font.measure(text).width + 2 * x, font.measure(text).height + 16);
  font.drawText(picture, x, 8, text, 2);
  return picture;
}

TEST(TextRaster, EveryCharacterOfEveryScriptIsDrawnFromSomeFace) {
  for (const char* family : kFamilies) {
    for (const Style style : kStyles) {
      auto font = openFamily(family, style, 29, nullptr);
      ASSERT_NE(font, nullptr);
      // This is what the font draws for a character found nowhere. A character whose pixels equal
      // these was not found either, although it left ink and has a width, so the checks for width
      // and ink alone would miss it.
      const IndexedPicture box = facesOf(*font, std::u16string(1, kNoFaceHasIt));
      for (const ScriptText& script : kScripts) {
        SCOPED_TRACE(std::string(family) + (style.weight == platform::FontWeight::Bold ? " bold" : "") +
                     (style.italic ? " italic " : " ") + script.script);
        // Going unit by unit is enough because none of the sample texts needs surrogate pairs. A
        // text with characters beyond U+FFFF would be torn into halves here.
        for (const char16_t character : script.text) {
          if (character == u' ') continue;
          const std::u16string alone(1, character);
          EXPECT_GT(font->measure(alone).width, 0) << "U+" << std::hex << int(character);
          const IndexedPicture faces = facesOf(*font, alone);
          EXPECT_FALSE(boxOf(faces, 2).empty()) << "U+" << std::hex << int(character) << " vanished";
          EXPECT_NE(faces.pixels(), box.pixels()) << "U+" << std::hex << int(character) << " is drawn as a box";
        }
      }
    }
  }
}

TEST(TextRaster, TheWidthCountsEveryCharacterDrawn) {
  for (const char* family : kFamilies) {
    auto font = openFamily(family, kStyles[3], 29, nullptr);
    ASSERT_NE(font, nullptr);
    for (const ScriptText& script : kScripts) {
      SCOPED_TRACE(std::string(family) + " " + script.script);
      // The extra character brings the drawn box into the comparison, so its width must be counted
      // too.
      const std::u16string text = script.text + kNoFaceHasIt;
      // The line drawn at once is the characters drawn one by one, each where the widths before it end.
      const IndexedPicture whole = facesOf(*font, text);
      IndexedPicture pieces(whole.width(), whole.height());
      // Starts at the default left margin of facesOf, so both pictures place the first character
      // in the same column.
      int32_t x = 8;
      for (const char16_t character : text) {
        const std::u16string alone(1, character);
        font->drawText(pieces, x, 8, alone, 2);
        x += font->measure(alone).width;
      }
      // Both checks are needed: the sum shows that measuring treats characters separately, and the
      // pixels show that drawing advances by those same widths. If a character from another face
      // were drawn with one width and measured with another, everything after it would shift.
      EXPECT_EQ(x - 8, font->measure(text).width);
      EXPECT_EQ(whole.pixels(), pieces.pixels());
    }
  }
}

TEST(TextRaster, ACharacterNoFaceHasIsDrawnAsABox) {
  // Liberation Sans draws its own missing glyph, a box; Liberation Serif and the italic Liberation Sans keep theirs
  // blank, so the box is drawn for them.
  struct Case {
    const char* family;
    Style style;
  };
  for (const Case& c : {Case{"Arial", kStyles[0]}, Case{"Arial", kStyles[3]}, Case{"Times New Roman", kStyles[0]},
                        Case{"Courier New", kStyles[1]}, Case{"DejaVu Sans", kStyles[1]}}) {
    // The box must hold its shape at small and large sizes alike, as rounding matters most when it
    // is few pixels wide.
    for (const int32_t size : {12, 29, 60}) {
      SCOPED_TRACE(std::string(c.family) + " " + std::to_string(size));
      platform::FontFile file;
      auto font = openFamily(c.family, c.style, size, &file);
      ASSERT_NE(font, nullptr);
      // If some installed face had the character, it would be drawn from there and the checks
      // below would judge an ordinary glyph.
      ASSERT_FALSE(platform::matchFontCovering(file.path, file.faceIndex, kNoFaceHasIt).has_value())
          << "a face has U+0378, so it cannot show the box";
      const std::u16string text(1, kNoFaceHasIt);
      const int32_t advance = font->measure(text).width;
      const IndexedPicture faces = facesOf(*font, text);
      const Box box = boxOf(faces, 2);
      ASSERT_FALSE(box.empty());
      // A hollow rectangle within the advance.
      EXPECT_GE(box.left, 8);
      EXPECT_LT(box.right, 8 + advance);
      // The bounds are inclusive, so a difference of 2 means three columns, the fewest that leave
      // room for a hollow between two sides.
      EXPECT_GE(box.right - box.left, 2);
      EXPECT_GE(box.bottom - box.top, 2);
      // The four sides must be unbroken, corners included. Together with the empty centre below,
      // this tells a box from a filled block and from a letter.
      for (int x = box.left; x <= box.right; ++x) {
        EXPECT_EQ(faces.at(x, box.top), 2) << x;
        EXPECT_EQ(faces.at(x, box.bottom), 2) << x;
      }
      for (int y = box.top; y <= box.bottom; ++y) {
        EXPECT_EQ(faces.at(box.left, y), 2) << y;
        EXPECT_EQ(faces.at(box.right, y), 2) << y;
      }
      EXPECT_EQ(faces.at((box.left + box.right) / 2, (box.top + box.bottom) / 2), 0) << "the box is hollow";
      // It has an outline band like any glyph.
      IndexedPicture outlined(faces.width() + 8, faces.height() + 8);
      EXPECT_TRUE(font->drawOutline(outlined, 12, 12, text, 4, 1));
      // The text starts at 12 instead of 8, so the box's own left side is now at box.left + 4.
      // Index 1 further left than that can only be the band.
      EXPECT_LT(boxOf(outlined, 1).left, box.left + 4);
    }
  }
}

TEST(TextRaster, AStandInKeepsTheFaceStyleWhereItHasOne) {
  // DejaVu Serif has no Hebrew; faces with Hebrew come in all four styles.
  for (const Style style : kStyles) {
    SCOPED_TRACE(std::to_string(static_cast<int>(style.weight)) + (style.italic ? " italic" : ""));
    auto serif = platform::matchFont({"DejaVu Serif", style.weight, style.italic});
    ASSERT_TRUE(serif.has_value());
    // Asks for a face that has the letter alef, starting from the exact file and face that lack
    // it, so the wanted style is known only through that face.
    auto standIn = platform::matchFontCovering(serif->path, serif->faceIndex, u'\u05D0');
    ASSERT_TRUE(standIn.has_value());
    EXPECT_NE(standIn->path, serif->path);
    EXPECT_FALSE(standIn->familyMatched);
    auto sameStyle = platform::matchFont({standIn->family, style.weight, style.italic});
    ASSERT_TRUE(sameStyle.has_value());
    EXPECT_EQ(standIn->path, sameStyle->path) << standIn->family;
  }
  // A character its own family has elsewhere comes from that family.
  auto bold = platform::matchFont({"DejaVu Sans", platform::FontWeight::Bold, false});
  ASSERT_TRUE(bold.has_value());
  auto emoji = platform::matchFontCovering(bold->path, bold->faceIndex, U'\U0001F600');
  ASSERT_TRUE(emoji.has_value());
  EXPECT_TRUE(emoji->familyMatched) << emoji->family;
}

TEST(TextRaster, FindsFontsByFamily) {
  auto dejaVu = platform::matchFont({"DejaVu Sans", platform::FontWeight::Bold, false});
  ASSERT_TRUE(dejaVu.has_value());
  EXPECT_TRUE(dejaVu->familyMatched);
  EXPECT_TRUE(platform::isRegularOrDeviceFile(dejaVu->path));
  EXPECT_NE(RasterFont::open(dejaVu->path, dejaVu->faceIndex), nullptr);

  // A family the system lacks still gives a usable face, marked as a substitute.
  auto missing = platform::matchFont({"No Such Family Anywhere", platform::FontWeight::Black, false});
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->familyMatched);
  EXPECT_NE(RasterFont::open(missing->path, missing->faceIndex), nullptr);
}

}  // namespace
