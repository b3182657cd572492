/*
 * Exercises the subtitle converter from file to packed picture. Fixture files are loaded and their
 * times and texts compared, then each render call takes the next subtitle, lays its lines out for
 * the frame size, draws them in palette indices and hands out four-bit pixels with a time text.
 * The geometry, word splitting and layout functions are also tested alone with a fake text
 * measure, so their expected numbers can be worked out by hand. Rendering is stateful: a load must
 * come first, the position moves on with each subtitle, and the tests that count render calls
 * depend on the subtitle order in the fixtures.
 */
#include "muxer/subtitles/ps_converter.h"
#include "support/utf8.h"
#include "tests/common/quib_decoder.h"
#include "tests/muxer/collected_lines.h"
#include "tests/muxer/subtitle_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using subtitletest::pinnedFont;
using subtitletest::textFixture;

std::u16string widePath(const std::string& path) { return decodeUtf8String(path).value(); }

// One fixture with the time texts expected in file order. An empty list means that the load
// succeeds but yields no subtitle, and legacyWarning means that loading sends exactly one message
// to the sink.
struct FixtureCase {
  const char* file;
  std::vector<std::string> timeTexts;  // "-" where the time text cannot be written
  bool legacyWarning = false;
};

TEST(PSConverter, LoadsTheFixtureFiles) {
  const std::vector<std::string> fiveSubtitles = {"[00:00:01.000-00:00:03.500]", "[00:00:04.000-00:00:06.250]",
                                                  "[00:00:07.000-00:00:09.000]", "[00:00:10.000-00:00:12.000]",
                                                  "[00:01:13.500-00:01:15.000]"};
  // Malformed files are not load errors: the converter keeps the subtitles it can read and still
  // returns kPSConverterOk, even with none left. The microdvd.sub times fit frame numbers at 29.97
  // frames a second with the fraction of a millisecond cut off: 100 / 29.97 = 3.3366 s gives
  // 3.336. That same entry ends at 0, before its start, and is kept all the same.
  const FixtureCase cases[] = {
      {"utf8_lf.srt", fiveSubtitles},
      {"utf8_crlf.srt", fiveSubtitles},
      {"utf8_bom_lf.srt", fiveSubtitles},
      {"utf8_bom_crlf.srt", fiveSubtitles},
      {"utf16le_bom.srt", fiveSubtitles},
      {"cp1252.srt", {"[00:00:01.000-00:00:02.500]", "[00:00:03.000-00:00:04.500]"}, true},
      {"malformed_missing_time.srt", {"[00:00:01.000-00:00:02.000]"}},
      {"malformed_text_without_number.srt", {"[00:00:01.000-00:00:02.000]", "[00:00:03.000-00:00:04.000]"}},
      {"malformed_starts_with_text.srt", {}},
      {"malformed_dot_milliseconds.srt", {}},
      {"edge_cases.srt",
       {"[00:00:01.000-00:00:02.000]", "[00:00:03.000-00:00:04.000]", "[00:00:05.000-00:00:06.000]",
        "[00:00:07.000-00:00:08.000]", "-", "[00:00:09.000-00:00:10.000]"}},
      {"edge_long_line.srt", {"[00:00:01.000-00:00:02.000]"}},
      {"microdvd.sub",
       {"[00:00:00.033-00:00:00.033]", "[00:00:00.333-00:00:00.667]", "[00:00:01.001-00:00:02.502]",
        "[00:00:03.336-00:00:00.000]", "[00:00:05.005-00:00:07.507]", "[00:00:10.010-00:00:12.012]",
        "[00:01:00.060-00:01:03.063]"}},
      {"microdvd_malformed.sub", {"[00:00:00.333-00:00:01.668]"}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    CollectedLines messages;
    PSConverter converter(pinnedFont(), messages.sink());
    ASSERT_EQ(converter.loadFile(widePath(textFixture(c.file))), kPSConverterOk);
    // The position is 0 after every successful load, even when the file gave no subtitles, so 0
    // does not prove that there is something to render.
    EXPECT_EQ(converter.current(), 0);
    std::vector<std::string> timeTexts;
    for (const TextSubtitle& subtitle : converter.subtitles()) {
      // Formatting returns no value for a time it cannot write, such as the fifth entry of
      // edge_cases.srt, which starts at 100 hours. The subtitle stays in the list, and the failure
      // only matters when it is rendered.
      timeTexts.push_back(formatSubtitleTimeText(subtitle.start, subtitle.end).value_or("-"));
    }
    EXPECT_EQ(timeTexts, c.timeTexts);
    EXPECT_EQ(messages.lines.size(), c.legacyWarning ? 1u : 0u);
  }
}

TEST(PSConverter, ReadsTheTextOfEveryEncodingAlike) {
  // The plain UTF-8 file with LF line ends serves as the reference. Its texts are checked against
  // literals first, so the comparisons below cannot pass by being wrong in the same way.
  PSConverter reference(pinnedFont());
  ASSERT_EQ(reference.loadFile(widePath(textFixture("utf8_lf.srt"))), kPSConverterOk);
  ASSERT_EQ(reference.subtitles().size(), 5u);
  EXPECT_EQ(reference.subtitles()[1].lines, (std::vector<std::u16string>{u"Two lines,", u"the second one in bold."}));
  EXPECT_EQ(reference.subtitles()[2].lines[0],
            u"Caf\u00e9, cr\u00e8me br\u00fbl\u00e9e, Stra\u00dfe, se\u00f1or, "
            u"\u00c6r\u00f8, \u0141\u00f3d\u017a, na\u00efve");
  // A text line that begins with a digit has to stay text and must not be taken for the number of
  // a next subtitle.
  EXPECT_EQ(reference.subtitles()[3].lines, (std::vector<std::u16string>{u"3 little pigs", u"yellow text"}));
  for (const char* file : {"utf8_crlf.srt", "utf8_bom_lf.srt", "utf8_bom_crlf.srt", "utf16le_bom.srt"}) {
    PSConverter converter(pinnedFont());
    ASSERT_EQ(converter.loadFile(widePath(textFixture(file))), kPSConverterOk);
    // The size is asserted because the loop below indexes five entries without a further check.
    ASSERT_EQ(converter.subtitles().size(), 5u) << file;
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(converter.subtitles()[i].lines, reference.subtitles()[i].lines) << file;
  }

  PSConverter legacy(pinnedFont());
  ASSERT_EQ(legacy.loadFile(widePath(textFixture("cp1252.srt"))), kPSConverterOk);
  ASSERT_FALSE(legacy.subtitles().empty());
  // In code page 1252 the letter é is the single byte 0xE9, which is not valid UTF-8 when followed
  // by an ordinary letter or space. Finding U+00E9 shows that the bytes were decoded with the
  // legacy code page and not dropped or replaced.
  EXPECT_NE(legacy.subtitles()[0].lines.at(0).find(u'\u00e9'), std::u16string::npos);
}

TEST(PSConverter, RefusesWhatItCannotLoad) {
  PSConverter converter(pinnedFont());
  EXPECT_EQ(converter.loadFile(u"subtitles.ssa"), kPSConverterNoSubtitle);
  EXPECT_EQ(converter.loadFile(u"no extension"), kPSConverterNoSubtitle);
  EXPECT_EQ(converter.loadFile(widePath(textFixture("missing.srt"))), kPSConverterNoSubtitle);
  EXPECT_EQ(converter.loadFile(widePath(std::string(PEMU_TEST_DATA_DIR) + "/text")), kPSConverterNoSubtitle);
  // -1 is the position before any successful load. Four refused loads in a row leave it there, so
  // a failed load must not reset or advance the converter.
  EXPECT_EQ(converter.current(), -1) << "the converter stays as it was";
  // The free functions check their pointers and report kPSConverterBadArgument for a null
  // converter, a null path or a null place for the new handle.
  EXPECT_EQ(PSConverterLoadFile(nullptr, u"a.srt"), kPSConverterBadArgument);
  EXPECT_EQ(PSConverterLoadFile(&converter, nullptr), kPSConverterBadArgument);
  EXPECT_EQ(PSConverterCreate(nullptr), kPSConverterBadArgument);
}

TEST(PSConverter, ComputesGeometryFromTheFrame) {
  struct Case {
    int32_t width, height;
    int32_t emHeight, pen, maxLine, maxPictureWidth, maxPictureHeight;
  };
  // The line limit is four fifths of the frame width, rounded down: 352 * 4 / 5 = 281. The picture
  // limits are the frame size less 8, rounded up to a multiple of 8: 100 - 8 = 92 becomes 96, and
  // 721 - 8 = 713 becomes 720. The last row shows that an odd frame size moves the picture limits
  // but not the font size.
  const Case cases[] = {
      {720, 480, 28, 8, 576, 712, 472}, {720, 576, 35, 9, 576, 712, 568}, {352, 288, 17, 4, 281, 344, 280},
      {100, 50, 3, 3, 80, 96, 48},      {721, 481, 28, 8, 576, 720, 480},
  };
  for (const Case& c : cases) {
    const SubtitleRenderGeometry g = subtitleRenderGeometry(c.width, c.height);
    EXPECT_EQ(g.fontEmHeight, c.emHeight) << c.width << "x" << c.height;
    EXPECT_EQ(g.penWidth, c.pen) << c.width << "x" << c.height;
    EXPECT_EQ(g.maxLineWidth, c.maxLine) << c.width << "x" << c.height;
    EXPECT_EQ(g.maxPictureWidth, c.maxPictureWidth) << c.width << "x" << c.height;
    EXPECT_EQ(g.maxPictureHeight, c.maxPictureHeight) << c.width << "x" << c.height;
  }
}

TEST(PSConverter, SplitsTooWideLinesOnceAtTheMiddleWord) {
  // The first part takes half the word count, rounded down, plus one: five words split 3 and 2,
  // three words 2 and 1, while one or two words stay together and leave the second part empty.
  // Runs of spaces collapse, and each word is written with one blank after it, which later counts
  // towards the measured width.
  const std::tuple<std::u16string, std::u16string, std::u16string> cases[] = {
      {u"one two three four five", u"one two three ", u"four five "},
      {u"one two", u"one two ", u""},
      {u"single", u"single ", u""},
      {u"  spaced   out  words ", u"spaced out ", u"words "},
      {u"    ", u"", u""},
  };
  for (const auto& [line, first, second] : cases) {
    const auto parts = splitTooWideLine(line);
    EXPECT_EQ(parts.first, first);
    EXPECT_EQ(parts.second, second);
  }
}

// Ten pixels a character and a 32-pixel cell: advances of 41, so heights come out odd.
platform::TextExtent fakeMeasure(std::u16string_view text) { return {static_cast<int32_t>(text.size()) * 10, 32}; }

TEST(PSConverter, LaysLinesOut) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> drawn;
    int32_t width, height;
  };
  const std::u16string wide(58, u'x');  // 580 pixels: too wide for 576
  // Widths are ten per character plus 17, rounded up to 8: "abc" gives 30 + 17 = 47, so 48.
  // Heights are 41 per line, raised to even. The split case has 74 characters, 740 pixels, and its
  // first half of 63 characters is still 630 wide, over 576: a line is split once and not again.
  // With a height limit of 472, eleven lines take 451 and a twelfth would need 492.
  const Case cases[] = {
      {"one line: box of text + 17 rounded up to 8, odd height raised", {u"abc"}, {u"abc"}, 48, 42},
      {"two lines stack by advance", {u"abcdefghij", u"a"}, {u"abcdefghij", u"a"}, 120, 82},
      {"a line too wide is split at its middle word",
       {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbb ccccc ddddd eeeee"},
       {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbb ccccc ", u"ddddd eeeee "},
       648,
       82},
      {"a too-wide single word stays whole, followed by a blank", {wide}, {wide + u" "}, 608, 42},
      {"empty lines add nothing", {u"", u"ab", u""}, {u"ab"}, 40, 42},
      {"no lines give an empty picture", {}, {}, 0, 0},
      {"lines past the height limit are dropped", std::vector<std::u16string>(14, u"x"),
       std::vector<std::u16string>(11, u"x"), 32, 452},
  };
  SubtitleRenderGeometry geometry = subtitleRenderGeometry(720, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubtitleLayout layout = layoutSubtitle(c.lines, geometry, fakeMeasure);
    std::vector<std::u16string> drawn;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      drawn.push_back(layout.lines[i].text);
      // Lines start 4 pixels from the top and follow each other at the text height plus 9, here 32
      // + 9 = 41. Dropped and empty lines leave no gap, since the index counts drawn lines.
      EXPECT_EQ(layout.lines[i].top, 4 + 41 * static_cast<int32_t>(i));
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
  }
  // The 70 characters are one word, which splitting cannot shorten. With the added blank they
  // would need 710 + 17, rounded up to 728, so only the picture limit of 600 brings the width
  // down.
  geometry.maxPictureWidth = 600;
  EXPECT_EQ(layoutSubtitle({std::u16string(70, u'x')}, geometry, fakeMeasure).width, 600) << "cut to the limit";
}

// What one render call gave back, with the pixels copied into a vector. The sizes start at zero so
// that a call that hands out nothing is easy to recognise.
struct Rendered {
  int32_t result;
  uint32_t width = 0, height = 0, rawSize = 0;
  std::vector<uint8_t> packed;
  std::string timeText;
};

Rendered renderNext(PSConverter& converter, int32_t frameWidth = 720, int32_t frameHeight = 480) {
  Rendered r{};
  const uint8_t* raw = nullptr;
  r.result = converter.renderSubtitle(frameWidth, frameHeight, r.width, r.height, raw, r.rawSize, &r.timeText);
  // The pixels are copied at once, so a result can be compared after further render calls whatever
  // becomes of the converter's own buffer. Without a pointer, packed stays empty.
  if (raw) r.packed.assign(raw, raw + r.rawSize);
  return r;
}

PSConverter loaded(const std::string& fixture, CollectedLines* messages = nullptr) {
  PSConverter converter(pinnedFont(), messages ? messages->sink() : SubtitleMessageSink{});
  // EXPECT is needed here because a fatal ASSERT returns without a value, which GoogleTest allows
  // only in functions returning void. After a failed load the test therefore goes on with a
  // converter that has nothing to render.
  EXPECT_EQ(converter.loadFile(widePath(textFixture(fixture))), kPSConverterOk);
  return converter;
}

// Every face pixel must lie inside the outline: none of its eight neighbours is background.
int facePixelsTouchingBackground(const std::vector<uint8_t>& pixels, int width, int height) {
  // Counts pairs of a face pixel and a background neighbour, not pixels: one face pixel with three
  // background neighbours adds three. Callers should only compare the result with zero.
  int touching = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixels[static_cast<size_t>(y) * width + x] != 2) continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // Neighbours outside the picture are skipped, so a face pixel on the picture's edge is
          // not counted as touching the background.
          if (nx >= 0 && ny >= 0 && nx < width && ny < height && pixels[static_cast<size_t>(ny) * width + nx] == 0) {
            ++touching;
          }
        }
      }
    }
  }
  return touching;
}

TEST(PSConverter, RendersOutlinedTextInThreeIndices) {
  for (const auto& [frameWidth, frameHeight] : {std::pair{720, 480}, std::pair{720, 576}, std::pair{352, 288}}) {
    SCOPED_TRACE(std::to_string(frameWidth) + "x" + std::to_string(frameHeight));
    // Each frame size needs a freshly loaded converter, since rendering uses the subtitles up and
    // the loop below expects to start at the first one.
    PSConverter converter = loaded("utf8_lf.srt");
    // A second font object, opened from the pinned file and set to the same pixel size, recomputes
    // the layout independently of the converter's own font.
    auto font = platform::RasterFont::open(subtitletest::kPinnedFontPath);
    ASSERT_NE(font, nullptr);
    const SubtitleRenderGeometry geometry = subtitleRenderGeometry(frameWidth, frameHeight);
    font->setPixelSize(geometry.fontEmHeight);
    for (const TextSubtitle& subtitle : converter.subtitles()) {
      // The render call advances in step with the loop over subtitles(), so the picture and the
      // time text must belong to the subtitle of this round.
      const Rendered r = renderNext(converter, frameWidth, frameHeight);
      ASSERT_EQ(r.result, kPSConverterOk);
      // The size follows from measurement alone.
      const SubtitleLayout layout =
          layoutSubtitle(subtitle.lines, geometry, [&](std::u16string_view text) { return font->measure(text); });
      EXPECT_EQ(static_cast<int32_t>(r.width), layout.width);
      EXPECT_EQ(static_cast<int32_t>(r.height), layout.height);
      EXPECT_EQ(r.width % 8, 0u);
      EXPECT_LE(static_cast<int32_t>(r.width), geometry.maxPictureWidth);
      // Two pixels share a byte: a picture of 48 by 42 takes 48 * 42 / 2 = 1008 bytes. The width
      // is a multiple of 8, so no half byte is left over.
      EXPECT_EQ(r.rawSize, r.width * r.height / 2);
      EXPECT_EQ(r.timeText, formatSubtitleTimeText(subtitle.start, subtitle.end));

      // The handed-out pixels are the picture's, packed bottom row first.
      const std::vector<uint8_t> pixels = quibtest::unpackBottomUp(r.packed, r.width, r.height);
      EXPECT_EQ(pixels, converter.picture().pixels());
      // Four bits could hold sixteen indices, but the picture may use just three: 0 for the
      // background, 1 for the outline and 2 for the face of the letters.
      int counts[16] = {};
      for (uint8_t p : pixels) ++counts[p];
      EXPECT_GT(counts[1], 0);
      EXPECT_GT(counts[2], 0);
      for (int i = 3; i < 16; ++i) EXPECT_EQ(counts[i], 0) << "index " << i;
      EXPECT_EQ(facePixelsTouchingBackground(pixels, r.width, r.height), 0);
    }
    EXPECT_EQ(renderNext(converter).result, kPSConverterNoSubtitle);
  }
}

// The text pixels of the columns [left, right).
std::vector<uint8_t> textPixelsIn(const platform::IndexedPicture& picture, int32_t left, int32_t right) {
  std::vector<uint8_t> pixels;
  // Entries are 1 for a face pixel and 0 for outline or background, collected row by row. Two
  // results for the same columns of equally sized pictures can thus be compared position by
  // position. The caller must keep the columns inside the picture.
  for (int32_t y = 0; y < picture.height(); ++y)
    for (int32_t x = left; x < right; ++x) pixels.push_back(picture.at(x, y) == 2);
  return pixels;
}

// The pinned face has neither Chinese, Japanese nor Korean: those characters come from a face that has them, and
// only a character no face has (the last subtitle's U+0378) is drawn as the missing-glyph box. Each leaves text
// pixels where its advance puts it, and the picture is as wide as all of them.
TEST(PSConverter, DrawsEveryCharacterOfEveryScript) {
  PSConverter converter = loaded("five_scripts.srt");
  ASSERT_EQ(converter.subtitles().size(), 6u);
  auto font = platform::RasterFont::open(subtitletest::kPinnedFontPath);
  ASSERT_NE(font, nullptr);
  const SubtitleRenderGeometry geometry = subtitleRenderGeometry(720, 576);
  font->setPixelSize(geometry.fontEmHeight);
  const std::u16string box = u"\u0378";
  // The box's advance is compared first when looking for the missing-glyph box, because a glyph of
  // another width cannot be that box.
  const int32_t boxAdvance = font->measure(box).width;
  for (const TextSubtitle& subtitle : converter.subtitles()) {
    ASSERT_EQ(subtitle.lines.size(), 1u);
    const std::u16string& line = subtitle.lines[0];
    SCOPED_TRACE(testing::PrintToString(line));
    const Rendered r = renderNext(converter, 720, 576);
    ASSERT_EQ(r.result, kPSConverterOk);
    const platform::IndexedPicture& picture = converter.picture();
    // Text starts at x = 4, and each character's advance is added in turn to find where the next
    // one has to be. This walks UTF-16 units, so the fixture must keep to characters that need no
    // surrogate pair.
    int32_t x = 4;
    for (const char16_t character : line) {
      const int32_t advance = font->measure(std::u16string(1, character)).width;
      if (character != u' ') {
        ASSERT_GT(advance, 0) << "U+" << std::hex << int(character);
        // Only the middle half of the advance is examined: with an advance of 20, columns 5 to 14
        // of the character. Face pixels that a neighbour pushes over the border then cannot stand
        // in for a character that was not drawn.
        const std::vector<uint8_t> middle = textPixelsIn(picture, x + advance / 4, x + advance - advance / 4);
        EXPECT_NE(std::count(middle.begin(), middle.end(), 1), 0) << "U+" << std::hex << int(character) << " vanished";
        // The box is drawn alone at the same place in an equally large picture. Equal face pixels
        // over the whole advance mean that the converter drew the box there too, which is right
        // for U+0378 and wrong for every other character.
        platform::IndexedPicture boxAlone(picture.width(), picture.height());
        font->drawText(boxAlone, x, 4, box, 2);
        const bool isBox = advance == boxAdvance && textPixelsIn(picture, x, x + advance) ==
                                                        textPixelsIn(boxAlone, x, x + advance);
        EXPECT_EQ(isBox, character == box[0]) << "U+" << std::hex << int(character);
      }
      x += advance;
    }
    // The same width rule as in the layout, with the advances summed: 100 pixels of text give (100
    // + 17 + 7) / 8 * 8 = 120. It holds while the line is narrow enough not to be split, since
    // splitting adds a blank.
    EXPECT_EQ(static_cast<int32_t>(r.width), (x - 4 + 17 + 7) / 8 * 8) << "the picture holds every character";
  }
}

TEST(PSConverter, PlacesTheFirstLineAtTheTop) {
  PSConverter converter(pinnedFont());
  ASSERT_EQ(converter.loadFile(widePath(textFixture("utf8_lf.srt"))), kPSConverterOk);
  // The first subtitle is rendered only to move the converter on to the second.
  renderNext(converter);
  const Rendered r = renderNext(converter);  // "Two lines," over a longer second line
  ASSERT_EQ(r.result, kPSConverterOk);
  const platform::IndexedPicture& picture = converter.picture();
  int firstRow = -1, lastRow = -1, lastColumnOfTopHalf = -1, firstColumn = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.at(x, y) == 0) continue;
      if (firstRow < 0) firstRow = y;
      lastRow = y;
      firstColumn = std::min(firstColumn, x);
      // Both lines have the same advance, so half the height separates them. If the rows were
      // upside down, the longer line would fill the top half and the three-quarter check below
      // would fail.
      if (y < picture.height() / 2) lastColumnOfTopHalf = std::max(lastColumnOfTopHalf, x);
    }
  }
  EXPECT_LE(firstRow, 8) << "the first line's outline begins near the top";
  EXPECT_GE(lastRow, picture.height() - 12) << "the second line reaches the bottom";
  EXPECT_LE(firstColumn, 4) << "lines are left-aligned at x = 4, their outline reaching further left";
  EXPECT_LT(lastColumnOfTopHalf, picture.width() * 3 / 4) << "the shorter first line is on top";
}

TEST(PSConverter, HandlesTheEdgeCases) {
  CollectedLines messages;
  PSConverter converter = loaded("edge_cases.srt", &messages);
  const SubtitleRenderGeometry geometry = subtitleRenderGeometry(720, 480);
  auto font = platform::RasterFont::open(subtitletest::kPinnedFontPath);
  ASSERT_NE(font, nullptr);
  font->setPixelSize(geometry.fontEmHeight);
  // The vertical distance between lines, not a character's width: the text height plus 9, as in
  // the layout test.
  const int32_t advance = font->measure(u"x").height + 9;

  Rendered r = renderNext(converter);
  EXPECT_EQ(r.result, kPSConverterOk);
  EXPECT_EQ(r.timeText, "[00:00:01.000-00:00:02.000]");
  renderNext(converter);

  // A subtitle without text is still a success: it has an empty picture, and its time text is
  // filled in.
  r = renderNext(converter);  // no text line
  EXPECT_EQ(r.result, kPSConverterOk);
  EXPECT_EQ(r.width, 0u);
  EXPECT_EQ(r.height, 0u);
  EXPECT_EQ(r.rawSize, 0u);
  EXPECT_EQ(r.timeText, "[00:00:05.000-00:00:06.000]");

  r = renderNext(converter);  // a short line and a line split in two
  EXPECT_EQ(r.result, kPSConverterOk);
  // One short line and the two halves of the split line make three advances, raised to an even
  // height. An advance of 41 would give 123, so 124.
  EXPECT_EQ(static_cast<int32_t>(r.height), (3 * advance + 1) / 2 * 2);

  EXPECT_TRUE(messages.lines.empty());
  r = renderNext(converter);  // past the hundredth hour
  // The fifth subtitle has no writable time text, so it is reported and passed over. The position
  // still moves on: the next call returns the sixth subtitle instead of failing on the same one
  // again.
  EXPECT_EQ(r.result, kPSConverterSkipped);
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_NE(messages.lines[0].find("Subtitle 5 skipped"), std::string::npos) << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("100:00:00,000 --> 100:00:01,500"), std::string::npos) << messages.lines[0];

  r = renderNext(converter);  // eighteen lines: as many as fit the frame
  EXPECT_EQ(r.result, kPSConverterOk);
  EXPECT_EQ(r.timeText, "[00:00:09.000-00:00:10.000]");
  const int32_t fitting = geometry.maxPictureHeight / advance;
  // Guards the test itself: if all eighteen lines fitted, the height check below would no longer
  // show that surplus lines are dropped.
  EXPECT_LT(fitting, 18);
  EXPECT_EQ(static_cast<int32_t>(r.height), (fitting * advance + 1) / 2 * 2);

  EXPECT_EQ(renderNext(converter).result, kPSConverterNoSubtitle);
}

TEST(PSConverter, KeepsAnOverlongLineWithinThePicture) {
  PSConverter converter = loaded("edge_long_line.srt");
  const Rendered r = renderNext(converter);
  ASSERT_EQ(r.result, kPSConverterOk);
  // 712 is the picture width limit of a 720-pixel frame, so the width was cut and the packed size
  // follows the cut width.
  EXPECT_EQ(r.width, 712u);
  EXPECT_EQ(r.rawSize, r.width * r.height / 2);
}

TEST(PSConverter, RendersNothingBeforeALoadOrAfterTheLast) {
  PSConverter fresh(pinnedFont());
  EXPECT_EQ(renderNext(fresh).result, kPSConverterNoSubtitle);

  PSConverter* handle = nullptr;
  ASSERT_EQ(PSConverterCreate(&handle, {}, pinnedFont()), kPSConverterOk);
  uint32_t width = 0, height = 0, size = 0;
  const uint8_t* raw = nullptr;
  EXPECT_EQ(PSConverterRenderNext(handle, 720, 480, &width, &height, &raw, &size, nullptr), kPSConverterNoSubtitle);
  ASSERT_EQ(PSConverterLoadFile(handle, widePath(textFixture("microdvd_malformed.sub")).c_str()), kPSConverterOk);
  // A missing size pointer is refused before the subtitle is used up. The file holds a single
  // subtitle, and the next call still gets it. The last argument, the time text, may be null.
  EXPECT_EQ(PSConverterRenderNext(handle, 720, 480, &width, &height, &raw, nullptr, nullptr), kPSConverterBadArgument);
  EXPECT_EQ(PSConverterRenderNext(handle, 720, 480, &width, &height, &raw, &size, nullptr), kPSConverterOk);
  EXPECT_GT(width, 0u);
  EXPECT_EQ(PSConverterRenderNext(handle, 720, 480, &width, &height, &raw, &size, nullptr), kPSConverterNoSubtitle);
  // A further load appends and starts again at the first subtitle.
  ASSERT_EQ(PSConverterLoadFile(handle, widePath(textFixture("microdvd_malformed.sub")).c_str()), kPSConverterOk);
  // One subtitle from each load of the same file: the list grows, and loading does not remove
  // duplicates.
  EXPECT_EQ(handle->subtitles().size(), 2u);
  EXPECT_EQ(handle->current(), 0);
  PSConverterRelease(handle);
}

TEST(PSConverter, ReportsAMissingFont) {
  CollectedLines messages;
  PSConverter converter(platform::FontFile{"/nonexistent/font.ttf", 0, "", false}, messages.sink());
  // Loading succeeds without a usable font. The missing file only shows when a picture is to be
  // drawn, as kPSConverterNoFont and one message.
  ASSERT_EQ(converter.loadFile(widePath(textFixture("microdvd_malformed.sub"))), kPSConverterOk);
  EXPECT_EQ(renderNext(converter).result, kPSConverterNoFont);
  EXPECT_EQ(messages.lines.size(), 1u);
}

}  // namespace
