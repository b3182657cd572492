/*
 * Feeds subtitle files as in-memory text to the SRT and MicroDVD parsers and compares the
 * resulting times and lines with tables of cases. Parsed times are compared in their formatted
 * form, so the parser tests rely on the time formatter as well. The remaining tests cover the
 * steps around parsing: recognising the format by extension, decoding bytes to UTF-16, removing
 * tags, formatting times and rounding sizes up.
 */
#include "muxer/subtitles/text_subtitles.h"
#include "muxer/subtitles/ps_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::u16string>;

struct Expected {
  std::string timeText;
  Lines lines;
};

// The size check guards the indexing below. A fatal failure here returns from this helper only, so
// the calling loop still goes on to its next case.
void expectSubtitles(const std::vector<TextSubtitle>& actual, const std::vector<Expected>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("subtitle " + std::to_string(i + 1));
    // Times the formatter refuses become a placeholder that matches no expectation, so they show
    // up as an ordinary mismatch.
    EXPECT_EQ(formatSubtitleTimeText(actual[i].start, actual[i].end).value_or("(no time text)"), expected[i].timeText);
    EXPECT_EQ(actual[i].lines, expected[i].lines);
  }
}

struct ParseCase {
  const char* name;
  std::u16string text;
  std::vector<Expected> subtitles;
};

// Malformed input ends the loading without discarding the subtitles already read. Milliseconds are
// read as a whole number, not as a decimal fraction: ",5" means 5 ms and gives .005, ",25" gives
// .025. Blank lines do not end a subtitle; a line holding just a number does.
TEST(PSConverter, ReadsSrtEntries) {
  const ParseCase cases[] = {
      {"two entries, tags removed, blank lines vanish",
       u"1\n00:00:01,000 --> 00:00:03,500\nHello, <i>world</i>.\n\n\n2\r\n00:00:04,000 --> 00:00:06,250\r\n"
       u"<b>Two</b> lines,\r\nthe second one.\r\n",
       {{"[00:00:01.000-00:00:03.500]", {u"Hello, world."}},
        {"[00:00:04.000-00:00:06.250]", {u"Two lines,", u"the second one."}}}},
      {"a number alone ends the subtitle and is the next number line",
       u"1\n00:00:01,000 --> 00:00:02,000\nIn the year\n2012\n00:00:03,000 --> 00:00:04,000\nthe end.\n",
       {{"[00:00:01.000-00:00:02.000]", {u"In the year"}}, {"[00:00:03.000-00:00:04.000]", {u"the end."}}}},
      {"a number alone not followed by a time line stops the loading, keeping the subtitle it ended",
       u"1\n00:00:01,000 --> 00:00:02,000\nFirst\n2012\nmore text\n",
       {{"[00:00:01.000-00:00:02.000]", {u"First"}}}},
      {"a number followed by a word stays text",
       u"1\n00:00:10,000 --> 00:00:12,000\n3 little pigs\n12.\n2 \u00e9t\u00e9s\n",
       {{"[00:00:10.000-00:00:12.000]", {u"3 little pigs", u"12.", u"2 \u00e9t\u00e9s"}}}},
      {"a subtitle without text lines is kept",
       u"1\n00:00:05,000 --> 00:00:06,000\n\n2\n00:00:07,000 --> 00:00:08,000\nx\n",
       {{"[00:00:05.000-00:00:06.000]", {}}, {"[00:00:07.000-00:00:08.000]", {u"x"}}}},
      {"a missing time line keeps what came before",
       u"1\n00:00:01,000 --> 00:00:02,000\nFine.\n\n2\nNo time line.\n\n3\n00:00:05,000 --> 00:00:06,000\nNo.\n",
       {{"[00:00:01.000-00:00:02.000]", {u"Fine."}}}},
      {"a first line that is no number loads nothing", u"Hello\n1\n00:00:01,000 --> 00:00:02,000\nx\n", {}},
      {"a dot before the milliseconds loads nothing", u"1\n00:00:01.000 --> 00:00:02.000\nx\n", {}},
      {"the time line reads as the C library reads it: blanks optional, trailing text ignored",
       u"1\n 0:0:1,5-->0:0:2,25 X1:40 Y1:50\nx\n",
       {{"[00:00:01.005-00:00:02.025]", {u"x"}}}},
      {"a stray line after a blank line joins the subtitle before it",
       u"1\n00:00:01,000 --> 00:00:02,000\nFirst.\n\nStray line.\n2\n00:00:03,000 --> 00:00:04,000\nSecond.\n",
       {{"[00:00:01.000-00:00:02.000]", {u"First.", u"Stray line."}}, {"[00:00:03.000-00:00:04.000]", {u"Second."}}}},
      {"empty text", u"", {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectSubtitles(parseSrt(c.text), c.subtitles);
  }
}

// Times are the frame number divided by 29.97 and cut, not rounded, to milliseconds: frame 100 is
// 3.33667 s and gives 3.336, while 107892 is exactly one hour. A "{1}{1}29.970" line does not set
// the rate but stays a subtitle. Entries keep their file order even when a later one starts
// earlier, and an open end yields an end time before the start.
TEST(PSConverter, ReadsMicroDvdLines) {
  const ParseCase cases[] = {
      {"frames at 29.97 a second, '|' cuts lines",
       u"{10}{20}Two|words\r\n{1}{1}29.970\r\n",
       {{"[00:00:00.333-00:00:00.667]", {u"Two", u"words"}}, {"[00:00:00.033-00:00:00.033]", {u"29.970"}}}},
      {"empty end braces give end time 0", u"{100}{}Open end", {{"[00:00:03.336-00:00:00.000]", {u"Open end"}}}},
      {"empty parts vanish and style tags stay text",
       u"{300}{360}||Empty parts vanish||\n{30}{75}{y:i}Kept <i>as</i> text\n",
       {{"[00:00:10.010-00:00:12.012]", {u"Empty parts vanish"}},
        {"[00:00:01.001-00:00:02.502]", {u"{y:i}Kept <i>as</i> text"}}}},
      {"minutes and hours",
       u"{1800}{1890}One minute in\n{107892}{107893}An hour\n",
       {{"[00:01:00.060-00:01:03.063]", {u"One minute in"}}, {"[01:00:00.000-01:00:00.033]", {u"An hour"}}}},
      {"a line of neither form stops the loading",
       u"{10}{50}Fine\n{60}{90}\n{100}{150}Never loaded\n",
       {{"[00:00:00.333-00:00:01.668]", {u"Fine"}}}},
      {"a text that is only separators gives a subtitle without lines",
       u"{10}{20}||\n",
       {{"[00:00:00.333-00:00:00.667]", {}}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectSubtitles(parseMicroDvd(c.text), c.subtitles);
  }
}

// A tag runs from the nearest '<' before a '>' up to that '>'. In "<<i>" the second '<' therefore
// opens the tag and the first stays as text. A '<' with no '>' after it, or a '>' with no '<'
// before it, is left alone.
TEST(PSConverter, StripsTags) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<i>word</i>", u"word"},
      {u"before <i>word</i> after", u"before word after"},
      {u"<font color=\"#ffff00\">yellow</font> text", u"yellow text"},
      {u"a<b", u"a<b"},
      {u"<<i>", u"<"},
      {u"a < b and <<b>c, 2 < 3", u"a < b and <c, 2 < 3"},
      {u"a > b", u"a > b"},
      {u"<>", u""},
      {u"", u""},
  };
  for (const auto& [input, expected] : cases) {
    // The table entry is const and stripTags edits its argument in place, hence the copy.
    std::u16string line = input;
    stripTags(line);
    EXPECT_EQ(line, expected);
  }
}

// Bytes without a mark that are not valid UTF-8 are read as Windows-1252, and only then is the
// legacy flag true. The truncated sequence shows that one bad spot switches the whole text: E2 82
// becomes two separate characters. Byte 0x81, which has no Windows-1252 character, passes through
// as U+0081.
TEST(PSConverter, DecodesSubtitleText) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u16string text;
    bool legacy;
  };
  const Case cases[] = {
      {"UTF-8", {'a', 0xC3, 0xA9}, u"a\u00e9", false},
      {"UTF-8 with its mark", {0xEF, 0xBB, 0xBF, 'a'}, u"a", false},
      {"UTF-16LE with its mark", {0xFF, 0xFE, 'a', 0, 0xAC, 0x20}, u"a\u20ac", false},
      {"UTF-16BE with its mark", {0xFE, 0xFF, 0, 'a', 0x20, 0xAC}, u"a\u20ac", false},
      {"Windows-1252", {'C', 'a', 'f', 0xE9, ' ', 0x80, 0x93, 0x81}, u"Caf\u00e9 \u20ac\u201c\u0081", true},
      {"a truncated UTF-8 sequence", {'a', 0xE2, 0x82}, u"a\u00e2\u201a", true},
      {"nothing", {}, u"", false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite value makes the check fail if the call leaves the flag unwritten.
    bool legacy = !c.legacy;
    EXPECT_EQ(decodeSubtitleText(c.bytes, &legacy), c.text) << c.name;
    EXPECT_EQ(legacy, c.legacy) << c.name;
  }
}

// The form is fixed at 1 + 12 + 1 + 12 + 1 = 27 characters, so a field that needs more digits is
// refused: 100 hours or 1000 milliseconds, in either the start or the end. Values that fit are not
// normalised, so 75 minutes stay 75 rather than becoming 1:15.
TEST(PSConverter, TimeTextsFitTwentySevenCharacters) {
  const SubtitleTime zero{};
  EXPECT_EQ(formatSubtitleTimeText({99, 59, 59, 999}, {1, 2, 3, 4}), "[99:59:59.999-01:02:03.004]");
  EXPECT_EQ(formatSubtitleTimeText({0, 75, 0, 0}, zero), "[00:75:00.000-00:00:00.000]") << "kept as read";
  EXPECT_FALSE(formatSubtitleTimeText({100, 0, 0, 0}, zero).has_value());
  EXPECT_FALSE(formatSubtitleTimeText(zero, {100, 0, 1, 500}).has_value());
  EXPECT_FALSE(formatSubtitleTimeText({0, 0, 0, 1000}, zero).has_value());
  EXPECT_FALSE(formatSubtitleTimeText({-1, 0, 0, 0}, zero).has_value());
}

TEST(PSConverter, RoundsUpToMultiples) {
  EXPECT_EQ(roundUpToMultiple(0, 8), 0u);
  EXPECT_EQ(roundUpToMultiple(1, 8), 8u);
  EXPECT_EQ(roundUpToMultiple(8, 8), 8u);
  // 713 lies between 89 x 8 = 712 and 90 x 8 = 720.
  EXPECT_EQ(roundUpToMultiple(713, 8), 720u);
  // A multiple of 0 returns the value unchanged, where a plain division would be undefined.
  EXPECT_EQ(roundUpToMultiple(13, 0), 13u);
}

// Letter case is ignored, and the dot must belong to the last part of the path: a bare "srt" has
// none, and the one in "folder.srt/file" belongs to the folder.
TEST(PSConverter, KnowsItsExtensions) {
  EXPECT_EQ(textSubtitleFormatOf(u"a/b.SRT"), TextSubtitleFormat::Srt);
  EXPECT_EQ(textSubtitleFormatOf(u"b.Sub"), TextSubtitleFormat::MicroDvd);
  EXPECT_FALSE(textSubtitleFormatOf(u"b.ssa").has_value());
  EXPECT_FALSE(textSubtitleFormatOf(u"srt").has_value());
  EXPECT_FALSE(textSubtitleFormatOf(u"folder.srt/file").has_value());
}

}  // namespace
