/*
 * Runs readTimecodeFile from end to end: each test writes a list file and small bitmaps into a
 * scratch folder, reads it, and checks the table, the failure text and often the exact log. The
 * fixture's writers prepare the input, read() turns a thrown TilvexFailure into a string, and
 * readOne() joins these steps for lists of one line. The settings belong to the fixture, so a path
 * or mode changed by a test stays in force for later reads of the same test. Bitmaps have to exist
 * before a read that should succeed.
 */
#include "subtool/timecode_reading.h"

#include "subtool/tilvex_failure.h"
#include "tests/subtool/subtool_files.h"

#include "support/text_convert.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace {

using subtooltest::readBytes;
using subtooltest::timecodeText;
using subtooltest::writeBitmap;
using subtooltest::writeBytes;

// What one read left behind. On success the table is set and failure is empty; on a TilvexFailure
// the table stays empty and failure holds its message. The log is filled in both cases, so tests
// can see how far a failed read came.
struct Reading {
  std::optional<TimecodeTable> table;
  std::string failure;
  std::string log;
};

// GoogleTest builds a new fixture for each test, so folder and settings start afresh there, but
// the reads within one test share them.
class TilvexTimecode : public testing::Test {
 protected:
  TilvexTimecode() {
    settings.timecodeFile = folder.file("movie.sub");
    settings.subtitleFile = folder.file("movie.quib");
  }

  // The timecode file from its list lines; every bitmap the lines name is made beside it unless told otherwise.
  void writeTimecode(TvStandard standard, const std::vector<std::string>& lines, bool finalLineEnd = true) {
    writeBytes(settings.timecodeFile, timecodeText(standard, false, lines, finalLineEnd));
  }

  // The bitmap is 4x2 whatever size the list line gives. Lines of 100x50 or 404x80 are still
  // accepted with it, so the expected corners come from the numbers in the list and not from the
  // bitmap.
  void writeDefaultBitmap(const std::string& name) { writeBitmap(folder.file(name), 4, 2); }

  // Each call creates the log again under the same name. Some tests read twice and compare the
  // whole text, so nothing of the earlier log may remain.
  Reading read() {
    Reading reading;
    TilvexLog log;
    EXPECT_TRUE(log.create(folder.file("tilvez.log")));
    try {
      reading.table = readTimecodeFile(settings, log);
    } catch (const TilvexFailure& failure) {
      // Only TilvexFailure becomes a result; an exception of another type leaves read() and fails
      // the test.
      reading.failure = failure.message;
    }
    // The log is closed on both paths before its file is read back, so the comparison sees all
    // that was written.
    log.close();
    reading.log = readBytes(folder.file("tilvez.log"));
    return reading;
  }

  // Reads a file of one list line made by the writer from these values.
  Reading readOne(TvStandard standard, int32_t width, int32_t height, int32_t left, int32_t top,
                  const char* start = "00:00:01:00", const char* end = "00:00:02:00") {
    // Without this bitmap even a well-formed line would end in "Cannot find bitmap files" and hide
    // the result under test.
    writeDefaultBitmap("movie00001.bmp");
    writeTimecode(standard, {formatListLine("movie", 1, start, end, width, height, left, top)});
    return read();
  }

  ScratchFolder folder;
  TilvexSettings settings;
};

std::vector<std::string> threeLines() {
  // The number becomes five digits in the bitmap's name, so these lines need movie00001.bmp to
  // movie00003.bmp.
  return {formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 100, 50, 10, 20),
          formatListLine("movie", 2, "00:00:03:00", "00:00:04:00", 100, 50, 10, 20),
          formatListLine("movie", 3, "00:00:05:00", "00:00:06:00", 100, 50, 10, 20)};
}

TEST_F(TilvexTimecode, CountsEveryListLineWithOrWithoutTheFinalLineEnd) {
  for (const char* name : {"movie00001.bmp", "movie00002.bmp", "movie00003.bmp"}) writeDefaultBitmap(name);
  for (bool finalLineEnd : {true, false}) {
    writeTimecode(TvStandard::Pal, threeLines(), finalLineEnd);
    const Reading reading = read();
    ASSERT_TRUE(reading.table) << reading.failure;
    // The count is one more than the number of list lines: 3 lines give 4, an empty list gives 1.
    // Use entries.size() for the number of subtitles.
    EXPECT_EQ(reading.table->count, 4);
    // The line end is compared too, so a count such as 40 would not pass for 4.
    EXPECT_EQ(reading.log.substr(0, 2), "4\n");
    ASSERT_EQ(reading.table->entries.size(), 3u);
    EXPECT_EQ(reading.table->entries[2].start, "00:00:05.000");
  }
  // Lines ended by LF alone read the same.
  std::string text = timecodeText(TvStandard::Pal, false, threeLines());
  std::erase(text, '\r');
  writeBytes(settings.timecodeFile, text);
  const Reading lf = read();
  ASSERT_TRUE(lf.table) << lf.failure;
  EXPECT_EQ(lf.table->entries.size(), 3u);
}

TEST_F(TilvexTimecode, AnEmptyListGivesNoEntriesUnlessItsLineIsCut) {
  writeTimecode(TvStandard::Pal, {});
  const Reading empty = read();
  ASSERT_TRUE(empty.table) << empty.failure;
  EXPECT_EQ(empty.table->count, 1);
  EXPECT_TRUE(empty.table->entries.empty());
  // With no subtitles the log goes from the empty line after the header straight to the closing
  // height; the lines for each subtitle would stand between them.
  EXPECT_EQ(empty.log, "1\nPAL 576\n\n576\n");

  // With no list lines, leaving out the final line end cuts the header's own last line, and the
  // reader then fails instead of returning an empty table.
  writeTimecode(TvStandard::Pal, {}, false);
  EXPECT_EQ(read().failure, "No timecodes found");
}

TEST_F(TilvexTimecode, HeaderFaults) {
  const std::string line = formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 100, 50, 10, 20);
  // firstLogLine is the count the reader logs before it fails: -1 when no [LIST] line was
  // recognised, otherwise the list lines plus one.
  struct Case {
    std::string text;
    std::string failure;
    std::string firstLogLine;
  };
  // Header words must match to the last character, so one space after PAL or [LIST] makes the line
  // unknown. In the second case FRAMERATE follows [LIST] and counts as a list line, hence 1 + 1 =
  // 2, and no standard is found. In the last case "# " and 97 dashes make 99 characters, one over
  // the limit of 98; the count 2 is logged all the same, so counting comes before that check.
  const Case cases[] = {
      {"FRAMERATE\tPAL\r\n" + line + "\r\n", "Cannot parse, (LIST)", "-1"},
      {"[LIST]\r\nFRAMERATE\tPAL\r\n", "Cannot parse, (PAL/NTSC)", "2"},
      {"FRAMERATE\tPAL \r\n[LIST]\r\n" + line + "\r\n", "Cannot parse, (PAL/NTSC)", "2"},
      {"FRAMERATE\tPAL\r\n[LIST] \r\n" + line + "\r\n", "Cannot parse, (LIST)", "-1"},
      {"FRAMERATE\tPAL\r\n# " + std::string(97, '-') + "\r\n[LIST]\r\n" + line + "\r\n", "Cannot parse, (LINE LENGTH)",
       "2"},
  };
  writeDefaultBitmap("movie00001.bmp");
  for (const Case& c : cases) {
    writeBytes(settings.timecodeFile, c.text);
    const Reading reading = read();
    EXPECT_EQ(reading.failure, c.failure) << c.text;
    EXPECT_EQ(reading.log.substr(0, reading.log.find('\n')), c.firstLogLine) << c.text;
  }
  // The last recognised FRAMERATE line counts; each one is logged with the height as it then stands.
  writeBytes(settings.timecodeFile,
             "FRAMERATE\tNTSC\r\nFRAMERATE\tPAL\r\nFRAMERATE\tPALX\r\n[LIST]\r\n" + line + "\r\n");
  const Reading last = read();
  ASSERT_TRUE(last.table) << last.failure;
  EXPECT_EQ(last.table->frameHeight, 576);
  // PALX is logged but leaves the 576 set by PAL in place. The count is 2 because the three
  // FRAMERATE lines stand before [LIST] and are not counted.
  EXPECT_TRUE(last.log.starts_with("2\nNTSC 480\nPAL 576\nPALX 576\n\ncritical")) << last.log;

  settings.timecodeFile = folder.file("missing.sub");
  EXPECT_EQ(read().failure, "Timecode file not found");
  // On POSIX systems a folder can be opened for reading although it has no bytes to give, so
  // opening alone does not prove that there is a file. It must fail just as a missing file does.
  settings.timecodeFile = folder.path();
  EXPECT_EQ(read().failure, "Timecode file not found");
}

TEST_F(TilvexTimecode, PlacesAndMovesBitmaps) {
  // An empty failure marks an accepted case, and only then do x1 and y1 count; in the other rows
  // they are fillers.
  struct Case {
    TvStandard standard;
    int32_t palMode;
    bool reposition;
    int32_t width, height, left, top;
    int32_t x1, y1;  // when accepted
    const char* failure;
  };
  constexpr TvStandard kPal = TvStandard::Pal;
  constexpr TvStandard kNtsc = TvStandard::Ntsc;
  // Left plus width may reach 720 and top plus height the frame height: 718 + 2 passes, 317 + 404
  // = 721 does not, and 401 + 80 = 481 is too much for NTSC. Accepted corners are rounded down to
  // even numbers, 101,477 to 100,476. In pal mode 1 a PAL bitmap that ends too low moves to 450 -
  // height, so top 480 with height 80 becomes 370. Repositioning PAL in mode 2 takes 536 - height:
  // 81 gives 455, rounded to 454.
  const Case cases[] = {
      {kPal, 2, false, 404, 80, 158, 466, 158, 466, ""},
      {kPal, 2, false, 404, 80, 101, 477, 100, 476, ""},
      {kNtsc, 2, false, 2, 2, 718, 478, 718, 478, ""},
      {kNtsc, 1, false, 100, 80, 10, 400, 10, 400, ""},
      // Pal mode 1 keeps PAL bitmaps inside the 480-line stream, above its row 449.
      {kPal, 1, false, 404, 80, 158, 480, 158, 370, ""},
      {kPal, 1, false, 404, 80, 158, 300, 158, 300, ""},
      {kPal, 1, false, 404, 80, 158, 369, 158, 368, ""},
      {kPal, 1, false, 404, 80, 158, 500, 0, 0, "Cannot parse, (POSITION)"},
      {kPal, 1, false, 404, 460, 158, 100, 0, 0, "Cannot change bitmap position, try PALMODE2"},
      {kPal, 1, false, 404, 450, 158, 10, 0, 0, "Cannot change bitmap position, try PALMODE2"},
      // Repositioning puts the bottom row on row 535 of PAL, 449 of NTSC and of pal mode 1's stream.
      {kPal, 2, true, 404, 80, 158, 10, 158, 456, ""},
      {kPal, 2, true, 404, 81, 158, 10, 158, 454, ""},
      {kPal, 1, true, 404, 80, 158, 10, 158, 370, ""},
      {kNtsc, 2, true, 404, 80, 158, 10, 158, 370, ""},
      {kNtsc, 1, true, 404, 80, 158, 10, 158, 370, ""},
      {kPal, 2, true, 404, 540, 158, 0, 0, 0, "Cannot change bitmap position"},
      {kPal, 1, true, 404, 451, 158, 0, 0, 0, "Cannot change bitmap position"},
      {kNtsc, 2, true, 404, 450, 158, 0, 158, 0, ""},
      {kNtsc, 2, true, 404, 451, 158, 0, 0, 0, "Cannot change bitmap position"},
      // The frame's limits.
      {kPal, 2, false, 404, 80, 317, 10, 0, 0, "Cannot parse, (POSITION)"},
      {kPal, 2, false, 1, 80, 10, 10, 0, 0, "Cannot parse, (POSITION)"},
      {kPal, 2, false, 80, 1, 10, 10, 0, 0, "Cannot parse, (POSITION)"},
      {kNtsc, 2, false, 80, 80, 10, 401, 0, 0, "Cannot parse, (POSITION)"},
      {kPal, 2, false, 80, 80, 10, -12, 0, 0, "Cannot parse, (POSITION)"},
  };
  for (const Case& c : cases) {
    settings.palMode = c.palMode;
    settings.reposition = c.reposition;
    const Reading reading = readOne(c.standard, c.width, c.height, c.left, c.top);
    SCOPED_TRACE(testing::Message() << (c.standard == kPal ? "PAL" : "NTSC") << " mode " << c.palMode
                                    << (c.reposition ? " REPOS " : " ") << c.width << "x" << c.height << " at "
                                    << c.left << "," << c.top);
    EXPECT_EQ(reading.failure, c.failure);
    // A failed read has no table, so the checks below apply to accepted cases only.
    if (*c.failure != '\0') continue;
    ASSERT_TRUE(reading.table);
    const SubtitleEntry& entry = reading.table->entries.at(0);
    EXPECT_EQ(entry.x1, c.x1);
    EXPECT_EQ(entry.y1, c.y1);
    // The second corner is inclusive, hence the - 1: 404x80 at 158,466 ends at 561,545.
    EXPECT_EQ(entry.x2, c.x1 + c.width - 1);
    EXPECT_EQ(entry.y2, c.y1 + c.height - 1);
    // Pal mode 1 gives a stream of 480 lines for PAL as well; in mode 2 the stream is as high as
    // the standard's frame.
    EXPECT_EQ(reading.table->streamHeight, c.palMode == 1 ? 480 : frameHeightOf(c.standard));
  }
  // A negative left, as a hand-made line may hold it.
  writeTimecode(TvStandard::Pal, {"movie00001.bmp 00:00:01:00 00:00:02:00 080 080 -10 010"});
  EXPECT_EQ(read().failure, "Cannot parse, (POSITION)");
}

TEST_F(TilvexTimecode, ReadsTimesOfBothForms) {
  struct Case {
    TvStandard standard;
    const char* start;
    const char* end;
    const char* startText;
    const char* endText;
    const char* failure;
  };
  // A PAL frame lasts 40 ms and an NTSC frame is taken as 33 ms: 12 * 40 = 480, 29 * 33 = 957, 30
  // * 33 = 990. PAL refuses frame 25 in the start as well as the end, while NTSC still takes 30.
  // Times with three last digits are milliseconds already and are passed on unchanged, with "." or
  // ":" before them. A letter, sign or space among the digits fails as a time, before any frame
  // limit matters.
  const Case cases[] = {
      {TvStandard::Pal, "00:01:02:12", "00:01:05:00", "00:01:02.480", "00:01:05.000", ""},
      {TvStandard::Pal, "00:00:00:24", "00:00:01:00", "00:00:00.960", "00:00:01.000", ""},
      {TvStandard::Ntsc, "00:00:00:29", "00:00:01:30", "00:00:00.957", "00:00:01.990", ""},
      {TvStandard::Pal, "00:00:00:25", "00:00:01:00", "", "", "Cannot parse, (FRAMEMS)"},
      {TvStandard::Pal, "00:00:00:10", "00:00:01:25", "", "", "Cannot parse, (FRAMEMS)"},
      {TvStandard::Ntsc, "12:34:56.789", "12:34:57:001", "12:34:56.789", "12:34:57.001", ""},
      {TvStandard::Pal, "0a:00:00:10", "00:00:01:00", "", "", "Cannot parse, (TIME)"},
      {TvStandard::Pal, "00:00:00:-1", "00:00:01:00", "", "", "Cannot parse, (TIME)"},
      {TvStandard::Pal, "00:00:00:10", "00:00:01:1a", "", "", "Cannot parse, (TIME)"},
      {TvStandard::Pal, "00:00:00.1 2", "00:00:01:100", "", "", "Cannot parse, (TIME)"},
  };
  for (const Case& c : cases) {
    const Reading reading = readOne(c.standard, 100, 50, 10, 20, c.start, c.end);
    SCOPED_TRACE(std::string(c.start) + " " + c.end);
    EXPECT_EQ(reading.failure, c.failure);
    if (*c.failure != '\0') continue;
    ASSERT_TRUE(reading.table);
    EXPECT_EQ(reading.table->entries.at(0).start, c.startText);
    EXPECT_EQ(reading.table->entries.at(0).end, c.endText);
  }
}

TEST_F(TilvexTimecode, OnceALineIsInMillisecondFormEveryLaterLineIs) {
  writeDefaultBitmap("movie00001.bmp");
  writeDefaultBitmap("movie00002.bmp");
  writeDefaultBitmap("movie00003.bmp");
  writeTimecode(TvStandard::Pal, {formatListLine("movie", 1, "00:00:01:12", "00:00:02:00", 100, 50, 10, 20),
                                  formatListLine("movie", 2, "00:00:03.500", "00:00:04:000", 100, 50, 10, 20),
                                  formatListLine("movie", 3, "00:00:05:250", "00:00:06:000", 100, 50, 10, 20)});
  const Reading reading = read();
  ASSERT_TRUE(reading.table) << reading.failure;
  EXPECT_EQ(reading.table->entries[0].start, "00:00:01.480");
  EXPECT_EQ(reading.table->entries[1].start, "00:00:03.500");
  EXPECT_EQ(reading.table->entries[2].start, "00:00:05.250");
  EXPECT_EQ(reading.table->entries[2].end, "00:00:06.000");
}

TEST_F(TilvexTimecode, ListLinesItCannotReadEndTheRun) {
  const std::string good = formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 100, 50, 10, 20);
  struct Case {
    std::vector<std::string> lines;
    const char* failure;
  };
  // A line without a space fails on its name, and so does an empty line after a good one. Once
  // there is a name, the rest must fill its columns: a single missing character makes the line
  // short. The last case has 59 + 54 = 113 characters, over the limit of 98.
  const Case cases[] = {
      {{good, ""}, "Cannot parse, (NAME)"},
      {{"movie00001.bmp"}, "Cannot parse, (NAME)"},
      {{good.substr(0, good.size() - 1)}, "Cannot parse, (SHORT LINE)"},
      {{"movie00001.bmp 00:00:01"}, "Cannot parse, (SHORT LINE)"},
      {{std::string(59, 'x') + good}, "Cannot parse, (LINE LENGTH)"},
  };
  writeDefaultBitmap("movie00001.bmp");
  for (const Case& c : cases) {
    writeTimecode(TvStandard::Pal, c.lines);
    EXPECT_EQ(read().failure, c.failure) << testing::PrintToString(c.lines);
  }
  // The longest line the reader takes: a 98-character line, its name 58 characters long.
  const std::string longest = std::string(58, 'x') + good.substr(good.find(' '));
  ASSERT_EQ(longest.size(), kTimecodeLineLimit);
  // The bitmap is named by the 58 letters alone, so the reader takes names without an extension.
  writeBitmap(folder.file(longest.substr(0, 58)), 4, 2);
  writeTimecode(TvStandard::Pal, {longest});
  const Reading reading = read();
  EXPECT_TRUE(reading.table) << reading.failure;
}

TEST_F(TilvexTimecode, TakesAtMost4999Subtitles) {
  writeDefaultBitmap("movie00001.bmp");
  const std::string line = formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 100, 50, 10, 20);
  // All lines are the same and share one bitmap: repeated names and times are accepted, and only
  // the number of lines decides.
  writeTimecode(TvStandard::Pal, std::vector<std::string>(kMaxSubtitleEntries, line));
  const Reading full = read();
  ASSERT_TRUE(full.table) << full.failure;
  EXPECT_EQ(full.table->entries.size(), static_cast<size_t>(kMaxSubtitleEntries));

  writeTimecode(TvStandard::Pal, std::vector<std::string>(kMaxSubtitleEntries + 1, line));
  const Reading over = read();
  EXPECT_EQ(over.failure, "Too many timecodes, at most 4999");
  // 5000 lines are logged as 5001 and nothing follows, so the limit is checked before the header
  // is logged.
  EXPECT_EQ(over.log, "5001\n");
}

TEST_F(TilvexTimecode, LooksForBitmapsInTheFolderFirstThenBesideTheTimecodeFile) {
  platform::removeFile(folder.file("movie00001.bmp"));
  // The folder ends in "/" because the reader puts the bitmap's name directly behind it, as the
  // logged path below shows.
  const std::string bitmapFolder = folder.file("bitmaps/");
  ASSERT_EQ(mkdir(bitmapFolder.c_str(), 0700), 0);
  writeTimecode(TvStandard::Pal, {formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 100, 50, 10, 20)});

  // Only beside the timecode file: the log shows the first path and where the timecode file's folder ends.
  writeDefaultBitmap("movie00001.bmp");
  settings.bitmapFolder = bitmapFolder;
  Reading reading = read();
  ASSERT_TRUE(reading.table) << reading.failure;
  EXPECT_EQ(reading.table->entries[0].bitmapPath, folder.file("movie00001.bmp"));
  // The number between the two paths is the position of the last separator in the timecode file's
  // name, which equals the length of the folder's path.
  EXPECT_NE(reading.log.find(bitmapFolder + "movie00001.bmp\n" + intToString(folder.path().size()) + "\n" +
                             folder.file("movie00001.bmp") + "\n"),
            std::string::npos);

  // In the folder as well: the folder wins.
  writeBitmap(bitmapFolder + "movie00001.bmp", 4, 2);
  reading = read();
  ASSERT_TRUE(reading.table) << reading.failure;
  EXPECT_EQ(reading.table->entries[0].bitmapPath, bitmapFolder + "movie00001.bmp");

  // "\" separates folders as "/" does, in the timecode file's name and in the bitmap folder.
  platform::removeFile(bitmapFolder + "movie00001.bmp");
  settings.timecodeFile = folder.path() + "\\movie.sub";
  reading = read();
  ASSERT_TRUE(reading.table) << reading.failure;
  // The path keeps the separator it was given; "\" is not rewritten to "/" in the result.
  EXPECT_EQ(reading.table->entries[0].bitmapPath, folder.path() + "\\movie00001.bmp");
  settings.timecodeFile = folder.file("movie.sub");

  // A folder by the bitmap's name is no bitmap.
  platform::removeFile(folder.file("movie00001.bmp"));
  // The file had to go first, since mkdir fails on a name in use. The case shows that the reader
  // needs more than proof that the name exists.
  ASSERT_EQ(mkdir(folder.file("movie00001.bmp").c_str(), 0700), 0);
  EXPECT_EQ(read().failure, "Cannot find bitmap files");
}

TEST_F(TilvexTimecode, LogsEachStepOfAConvertedSubtitle) {
  settings.bitmapFolder = folder.file("elsewhere/");
  writeBitmap(folder.file("movie00012.bmp"), 404, 80);
  writeTimecode(TvStandard::Pal, {"movie00012.bmp 00:01:02:12 00:01:05:00 404 080 158 466"});
  const Reading reading = read();
  ASSERT_TRUE(reading.table) << reading.failure;
  // The lines before the paths repeat the list's own values, with 080 still padded; those after
  // them hold converted ones, 12 frames as .480 and the corners 158 + 404 - 1 = 561 and 466 + 80 -
  // 1 = 545. The folder "elsewhere/" was never made, so its path is logged as the first try and
  // the one beside the timecode file follows.
  EXPECT_EQ(reading.log,
            "2\n"
            "PAL 576\n"
            "\n"
            "critical......end\n"
            "00:01:02:12 00:01:05:00\n"
            "158 466 404 080\n"
            "    466\n" +
                folder.file("elsewhere/movie00012.bmp") + "\n" + intToString(folder.path().size()) + "\n" +
                folder.file("movie00012.bmp") +
                "\n"
                "00:01:02.480  00:01:05.000\n"
                "158 466 561 545\n"
                "---------\n"
                "576\n");
}

}  // namespace
