/*
 * Checks the subtitle reader and writer through real files in a scratch folder, and the text
 * decoder and both parsers directly on strings. Most tests write bytes with the fixture, read them
 * back through readSubtitleFile and compare the rows with a table of expected ones. Faults in a
 * file's content come back in the error field beside the rows read so far, while a wrong extension
 * or a missing file throws. The last test feeds damaged text to both parsers and asks only for
 * well-formed rows.
 */
#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/subtitle_files.h"
#include "gui/core/text_decoding.h"
#include "platform/temp_file.h"

#include <gtest/gtest.h>

namespace {

using namespace rendsy::core;

// Each test gets a folder of its own: SetUp creates it before the body and TearDown removes it
// with everything that write put there, also when an ASSERT ends the body early.
class SubtitleFileTest : public testing::Test {
 protected:
  void SetUp() override { folder = platform::createTempDirectory("gui_subtitles"); }
  void TearDown() override { platform::removeTree(folder); }
  // Returns the full path, so the call can stand directly inside readSubtitleFile. The extension
  // in the name matters, because .srt and .ssa files are read differently and others are refused.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    writeFileReplacing(path, bytes);
    return path;
  }
  std::string folder;
};
// Shares its name with the result type in rendsy::core. Inside a test body the plain name means
// this fixture, so the result type has to be written with its full namespace.
class SubtitleFile : public SubtitleFileTest {};

std::string fixture(const char* name) { return std::string(PEMU_TEST_DATA_DIR) + "/text/" + name; }

// One row as the reader should return it: number counted from 1, times in the form 00:00:01,000,
// text with CRLF between its lines, and the count of those lines.
struct ExpectedRow {
  int32_t number;
  const char* show;
  const char* hide;
  std::u16string text;
  int32_t lines;
};

void expectRows(const std::vector<SubtitleRow>& rows, const std::vector<ExpectedRow>& expected) {
  // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test still
  // goes on to its remaining checks.
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].number, expected[i].number) << i;
    EXPECT_EQ(rows[i].show, expected[i].show) << i;
    EXPECT_EQ(rows[i].hide, expected[i].hide) << i;
    // Compared as UTF-8 so that a mismatch prints as ordinary text.
    EXPECT_EQ(utf16ToUtf8(rows[i].text), utf16ToUtf8(expected[i].text)) << i;
    EXPECT_EQ(rows[i].lines, expected[i].lines) << i;
  }
}

TEST_F(SubtitleFile, SrtTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<ExpectedRow> rows;
    // Number of the row that holds the longest single line, measured before the text is trimmed.
    // In renumbered.SRT the line "  C  " counts five characters against three for "B b", so row 3
    // is expected although its stored text is just "C". Among equals the first row wins, as with
    // "One" and "Two".
    int32_t longest;
  };
  // The numbers in the files never reach the rows: 5, 6, 7 become 1, 2, 3, and a number of thirty
  // digits is accepted as a number line. Times are brought to one form, so 0:00:02.500 reads as
  // 00:00:02,500. A subtitle without text still gives a row, with 0 lines. The byte-order mark
  // stands in a literal of its own because a 1 directly after \xBF would be taken as another hex
  // digit.
  const std::vector<Case> cases = {
      {"blank_lines.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n",
       {{1, "00:00:01,000", "00:00:02,000", u"One", 1}, {2, "00:00:03,000", "00:00:04,000", u"Two", 1}},
       1},
      {"renumbered.SRT",
       "5\r\n00:00:01,000 --> 00:00:02,500\r\nA\r\n\r\n6\r\n00:00:03,000 --> 00:00:04,000\r\nB b\r\nCc\r\n\r\n"
       "7\r\n00:00:05,000 --> 00:00:06,000\r\n  C  \r\n",
       {{1, "00:00:01,000", "00:00:02,500", u"A", 1},
        {2, "00:00:03,000", "00:00:04,000", u"B b\r\nCc", 2},
        {3, "00:00:05,000", "00:00:06,000", u"C", 1}},
       3},
      {"one_digit_hours.srt", "1\n0:00:01,000 --> 0:00:02.500\nX\n", {{1, "00:00:01,000", "00:00:02,500", u"X", 1}}, 1},
      {"empty_text.srt",
       "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nY\n",
       {{1, "00:00:01,000", "00:00:02,000", u"", 0}, {2, "00:00:03,000", "00:00:04,000", u"Y", 1}},
       2},
      // Other programs write positions after the hide time; they are not part of it.
      {"positions.srt",
       "1\n00:00:01,000 --> 00:00:02,000  X1:100 X2:600 Y1:400 Y2:450\nOne\n\n"
       "2\n00:00:03,000 --> 00:00:04,000X1:1\nTwo\n\n3\n00:00:05,000 --> 00:00:06,000\nThree\n",
       {{1, "00:00:01,000", "00:00:02,000", u"One", 1},
        {2, "00:00:03,000", "00:00:04,000", u"Two", 1},
        {3, "00:00:05,000", "00:00:06,000", u"Three", 1}},
       3},
      // Two files joined: the second one's byte-order mark stands in front of its first number line.
      {"joined.srt",
       "\xEF\xBB\xBF"
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n\r\n\xEF\xBB\xBF"
       "1\r\n00:00:03,000 --> 00:00:04,000\r\nSecond\r\n",
       {{1, "00:00:01,000", "00:00:02,000", u"First", 1}, {2, "00:00:03,000", "00:00:04,000", u"Second", 1}},
       2},
      {"long_numbers.srt",
       "1234567890\n00:00:01,000 --> 00:00:02,000\nTen digits\n\n"
       "123456789012345678901234567890\n00:00:03,000 --> 00:00:04,000\nThirty\n",
       {{1, "00:00:01,000", "00:00:02,000", u"Ten digits", 1}, {2, "00:00:03,000", "00:00:04,000", u"Thirty", 1}},
       1},
      {"utf8_nobom.srt",
       "1\n00:00:01,000 --> 00:00:02,000\nd\xC3\xA9j\xC3\xA0 \xE2\x82\xAC\n",
       {{1, "00:00:01,000", "00:00:02,000", u"d\u00E9j\u00E0 \u20AC", 1}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rendsy::core::SubtitleFile file = readSubtitleFile(write(c.name, c.bytes), 1);
    // The message after << is evaluated only when the check fails, so the error is not
    // dereferenced while it is empty.
    EXPECT_FALSE(file.error) << *file.error;
    expectRows(file.rows, c.rows);
    EXPECT_EQ(file.longestRow, c.longest);
  }
}

TEST_F(SubtitleFile, EncodingsOfTheSharedFixtures) {
  const rendsy::core::SubtitleFile bom = readSubtitleFile(fixture("utf8_bom_crlf.srt"), 1);
  // The rows are indexed up to 2 below, so fewer than three must end the test here.
  ASSERT_GE(bom.rows.size(), 3u);
  EXPECT_EQ(bom.rows[0].text, u"Hello, world.");
  // Formatting tags stay in the text as written; only the line break is normalised to CRLF.
  EXPECT_EQ(bom.rows[1].text, u"<i>Two lines,</i>\r\nthe second one <b>in bold</b>.");
  EXPECT_EQ(bom.rows[2].text.substr(0, 4), u"Caf\u00E9");
  EXPECT_NE(bom.rows[2].text.find(u"\u0141\u00F3d\u017A"), std::u16string::npos) << "beyond 8 bits";

  const rendsy::core::SubtitleFile utf16 = readSubtitleFile(fixture("utf16le_bom.srt"), 1);
  ASSERT_EQ(utf16.rows.size(), bom.rows.size());
  // Whole rows are compared, times and line counts included, so the encoding of a file must leave
  // no trace in the result.
  for (size_t i = 0; i < bom.rows.size(); ++i) EXPECT_EQ(utf16.rows[i], bom.rows[i]) << i;

  const rendsy::core::SubtitleFile western = readSubtitleFile(fixture("cp1252.srt"), 1);
  ASSERT_EQ(western.rows.size(), 2u);
  EXPECT_EQ(western.rows[0].text, u"Premi\u00E8re ligne, d\u00E9j\u00E0 vu.");
  // The last five UTF-16 units are 5, space, euro sign, space, ellipsis. Decoding as Latin-1 would
  // give control characters for bytes 0x80 and 0x85, so this tells the two code pages apart.
  EXPECT_EQ(western.rows[1].text.substr(western.rows[1].text.size() - 5), u"5 \u20AC \u2026") << "CP1252's 0x80, 0x85";

  // The same bytes in the Cyrillic code page.
  const std::u16string cyrillic = decodeSubtitleText("\xC4\xE0", 15);
  EXPECT_EQ(cyrillic, u"\u0414\u0430");
  // With this charset each byte lands in the private use area at 0xF000 plus its value: 0x41
  // becomes U+F041 instead of the letter A.
  EXPECT_EQ(decodeSubtitleText("\x41\xE0", 2), u"\uF041\uF0E0") << "symbol charset";
}

TEST_F(SubtitleFile, EdgeCasesFixture) {
  const rendsy::core::SubtitleFile file = readSubtitleFile(fixture("edge_cases.srt"), 1);
  EXPECT_FALSE(file.error);
  ASSERT_GE(file.rows.size(), 5u);
  // A number and a time line in the middle of running text remain text; the row is not split
  // there.
  EXPECT_EQ(file.rows[0].text, u"In the year\r\n2012\r\n00:00:03,000 --> 00:00:04,000\r\nthe world did not end.");
  EXPECT_EQ(file.rows[2].show, "00:00:07,000") << "the numbers of the file are not kept";
  // Hours may take three digits, which makes the time 13 characters long instead of 12.
  EXPECT_EQ(file.rows[3].show, "100:00:00,000");
  // The duration has the same form as the times.
  EXPECT_EQ(file.rows[3].duration, "00:00:01,500");
}

TEST_F(SubtitleFile, SsaDialogueLines) {
  // The text is everything after the ninth comma, so its own commas survive. Fractions are
  // decimal: .23 is 230 ms and .5 is 500 ms.
  const std::string ssa =
      "[Script Info]\nTitle: x\n\n[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, "
      "Effect, Text\n"
      "Dialogue: Marked=0,0:00:01.23,0:00:03.45,Default,,0000,0000,0000,,Hello\\NWorld\n"
      "Dialogue: Marked=0,0:00:04.00,0:00:05.00,Default,,0000,0000,0000,,Yes, with a comma\n"
      "Dialogue: Marked=0,0:00:06.00,0:00:07.5,Default,,0000,0000,0000,,{\\i1}a{\\i}\\Nb\\nc\n"
      "Comment: Marked=0,0:00:08.00,0:00:09.00,Default,,0000,0000,0000,,not shown\n";
  const rendsy::core::SubtitleFile file = readSubtitleFile(write("movie.SSA", ssa), 1);
  EXPECT_FALSE(file.error);
  // Both \N and \n become CRLF, {\i1} and {\i} become {i} and {/i}, and the Comment line gives no
  // row.
  expectRows(file.rows, {{1, "00:00:01,230", "00:00:03,450", u"Hello\r\nWorld", 2},
                         {2, "00:00:04,000", "00:00:05,000", u"Yes, with a comma", 1},
                         {3, "00:00:06,000", "00:00:07,500", u"{i}a{/i}\r\nb\r\nc", 3}});
  // "Yes, with a comma" has 17 characters in one line; "Hello" and "World" count separately with
  // five each.
  EXPECT_EQ(file.longestRow, 2);
}

TEST_F(SubtitleFile, FaultsAreReportedWithTheLineAndKeepTheRowsBefore) {
  const rendsy::core::SubtitleFile badTime = readSubtitleFile(
      write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nok\n\n2\n00:00:0x,000 --> 00:00:04,000\nbad\n"), 1);
  ASSERT_TRUE(badTime.error);
  // Lines are counted from 1 with blank ones included: number, time, text, blank, number, and the
  // bad time line is the sixth.
  EXPECT_EQ(*badTime.error, "Line 6: '00:00:0x,000 --> 00:00:04,000' is not a valid time line");
  EXPECT_EQ(badTime.rows.size(), 1u);

  // A time line where a number line belongs: that subtitle's number is damaged, and it is not passed over.
  const rendsy::core::SubtitleFile noNumber = readSubtitleFile(
      write("nonumber.srt",
            "Made by some tool\n1\n00:00:01,000 --> 00:00:02,000\nok\n\nx2\n00:00:03,000 --> 00:00:04,000\nlost\n"),
      1);
  ASSERT_TRUE(noNumber.error);
  EXPECT_EQ(*noNumber.error, "Line 7: subtitle 2 has no number line");
  EXPECT_EQ(noNumber.rows.size(), 1u);

  // The file ends inside its first time line, so there is an error but no row to keep.
  const rendsy::core::SubtitleFile cut = readSubtitleFile(write("cut.srt", "1\n00:00:01"), 1);
  ASSERT_TRUE(cut.error);
  EXPECT_TRUE(cut.rows.empty());

  const rendsy::core::SubtitleFile noTime = readSubtitleFile(write("notime.srt", "1"), 1);
  ASSERT_TRUE(noTime.error);

  // A bad line is quoted short and with its control characters made visible, however long it is.
  const rendsy::core::SubtitleFile binary =
      readSubtitleFile(write("binary.srt", "7\n\x01\x02" + std::string(100000, 'z') + "\n"), 1);
  ASSERT_TRUE(binary.error);
  // Each control character shows as U+FFFD, three bytes in UTF-8. Two of them and 58 letters make
  // 60 characters, after which the quote is cut with dots.
  EXPECT_EQ(*binary.error,
            "Line 2: '\xEF\xBF\xBD\xEF\xBF\xBD" + std::string(58, 'z') + "...' is not a valid time line");

  // An unsupported extension and a missing file throw instead of filling the error field, so
  // callers have to handle both ways of failing.
  EXPECT_THROW(readSubtitleFile(write("movie.txt", "1\n"), 1), GuiError);
  EXPECT_THROW(readSubtitleFile(folder + "/missing.srt", 1), GuiError);
}

// A file that gives no subtitle says so, naming the file.
TEST_F(SubtitleFile, NoSubtitleFoundIsTheFilesError) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The binary case passes its length of 20 because its bytes include zeros, at which a plain
  // literal would end. In the last case the only event is a Comment, which does not count as a
  // subtitle.
  const std::vector<Case> cases = {
      {"empty.srt", ""},
      {"bom_only.srt", "\xEF\xBB\xBF"},
      {"prose.srt", "Just some words\nand more words\n"},
      {"binary.srt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x02\xD0", 20)},
      {"no_dialogue.ssa", "[Script Info]\nTitle: x\n\n[Events]\nComment: 0,0:00:01.00,0:00:02.00,,,0,0,0,,x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.bytes);
    const rendsy::core::SubtitleFile file = readSubtitleFile(path, 1);
    EXPECT_TRUE(file.rows.empty());
    ASSERT_TRUE(file.error);
    EXPECT_EQ(*file.error, "no subtitle found in " + path);
  }
}

TEST_F(SubtitleFile, SrtWriterGoldenBytesAndRoundTrip) {
  // The numbers 5 and 9 are out of sequence so that the golden bytes show the writer counting from
  // 1 itself.
  std::vector<SubtitleRow> rows = {
      makeRow(5, "00:00:01,000", "00:00:02,500", {u"Caf\u00E9", u"\u0141\u00F3d\u017A"}),
      makeRow(9, "01:02:03,004", "01:02:04,000", {u"<i>x</i>"}),
  };
  // The format is fixed byte for byte: a byte-order mark, CRLF throughout, and a blank line after
  // each subtitle, the last one too. The d of the Polish word is spelled \x64 because a plain d
  // after \xB3 would join that escape.
  const std::string golden =
      "\xEF\xBB\xBF"
      "1\r\n00:00:01,000 --> 00:00:02,500\r\nCaf\xC3\xA9\r\n\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n\r\n"
      "2\r\n01:02:03,004 --> 01:02:04,000\r\n<i>x</i>\r\n\r\n";
  EXPECT_EQ(formatSrt(rows), golden);

  const std::string path = folder + "/out.srt";
  writeSrt(path, rows);
  EXPECT_EQ(readWholeFile(path), golden);
  const rendsy::core::SubtitleFile back = readSubtitleFile(path, 1);
  ASSERT_EQ(back.rows.size(), 2u);
  // The reader numbers from 1, so the originals take those numbers before whole rows are compared.
  rows[0].number = 1;
  rows[1].number = 2;
  EXPECT_EQ(back.rows, rows);
  EXPECT_EQ(formatSrt(back.rows), golden);
}

TEST_F(SubtitleFile, LongestLineOverFiles) {
  const std::string a = write("a.srt",
                              "1\n00:00:01,000 --> 00:00:02,000\n<i>twelve chars</i>\n\n2\n"
                              "00:00:03,000 --> 00:00:04,000\nshort\n");
  const std::string b = write("b.srt",
                              "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\n00:00:03,000 --> 00:00:04,000\n"
                              "one\nfourteen chars\n");
  const std::string c = write("c.srt", "1\n00:00:01,000 --> 00:00:02,000\nfourteen-chars\n");
  // Lengths leave out the tags: the first line of a.srt counts 12, whereas its 19 characters with
  // tags would have won. Lines count singly, so "one" adds nothing to the 14 of "fourteen chars".
  // The missing file is skipped here, not thrown on as in readSubtitleFile.
  const std::optional<LongestLine> longest = findLongestLine({a, b, c, folder + "/missing.srt"}, 1);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->path, b) << "the first of equal lengths, with its full path";
  EXPECT_EQ(longest->subtitle, 2);
  EXPECT_EQ(longest->length, 14);
  // Without files there is no longest line, so the result is empty.
  EXPECT_FALSE(findLongestLine({}, 1));
}

}  // namespace

namespace {

TEST(SubtitleFileHostile, DamagedInputsGiveRowsOrAnErrorButNeverACrash) {
  const std::vector<std::string> inputs = {
      "",
      "\xEF\xBB",
      "\xFF\xFE\x31",              // UTF-16 with an odd byte count
      "\xFE\xFF\xD8\x00\x00\x31",  // a lone high surrogate
      "1\n-->\n",
      "1\n00:00:01,000 -->\n",
      "1\n00:00:01,000 --> 00:00:02,000",  // no text, no line end
      "2147483648\n00:00:01,000 --> 00:00:02,000\nx\n",
      "1\n99999999:00:01,000 --> 00:00:02,000\nx\n",
      "1\n\xC3\n00:00:01,000 --> 00:00:02,000\n",
      "Dialogue: ",
      "Dialogue: ,,,,,,,,,",
      "Dialogue: a,0:00:01.2,0:00:02.34,b,c,d,e,f,g,",
      "Dialogue: a,:00:01.23,0:00:02.34,b,c,d,e,f,g,h",
      "Dialogue: a,0:00:01.234,0:00:02.34,b,c,d,e,f,g,h",
      "Dialogue: a,0:00:01.23,0:00:02.34,b,c,d,e,f,g,\\N\\N\\N",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(testing::PrintToString(input));
    const std::u16string text = rendsy::core::decodeSubtitleText(input, 1);
    // Both parsers get the same text whatever format it resembles. The braced list keeps both
    // results alive until the loop ends, so the references to their rows stay valid.
    for (const rendsy::core::SubtitleFile& file : {rendsy::core::parseSrt(text), rendsy::core::parseSsa(text)})
      for (const rendsy::core::SubtitleRow& row : file.rows) {
        // Twelve is the length of 00:00:01,000. Longer is allowed because hours can pass 99.
        EXPECT_EQ(row.show.size() >= 12, true);
        EXPECT_GE(row.lines, 0);
      }
  }
  const rendsy::core::SubtitleFile ssa =
      rendsy::core::parseSsa(u"Dialogue: a,0:00:01.2,0:00:02.34,b,c,d,e,f,g,\\N\\N\\N");
  ASSERT_EQ(ssa.rows.size(), 1u);
  EXPECT_EQ(ssa.rows[0].show, "00:00:01,200");
  // Three breaks separate four lines, and they are counted before trimming; the row therefore has
  // four lines and an empty text.
  EXPECT_EQ(ssa.rows[0].lines, 4);
  EXPECT_EQ(ssa.rows[0].text, u"") << "blank lines only, trimmed away";
}

}  // namespace
