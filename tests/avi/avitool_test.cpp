// The development tool avitool over files of the test data.

#include "tests/common/program_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The returned ProgramRun keeps the exit code, the output and the error text apart, so a test can
// demand that one of the two streams stays empty.
ProgramRun runAvitool(const std::vector<std::string>& arguments) {
  return runProgram(std::string(PEMU_TOOLS_DIR) + "/avitool", arguments, PEMU_TEST_DATA_DIR);
}

std::string dataFile(const std::string& name) { return std::string(PEMU_TEST_DATA_DIR) + "/" + name; }

}  // namespace

TEST(AviReaderTool, DumpsStreamsSummaryIndexAndMetadata) {
  const ProgramRun run = runAvitool({"dump", dataFile("avi/multi_audio_named.avi")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The report is compared whole, so a new field, a reordered line or a changed space needs a
  // matching edit here. The French name is split after \xA7 because a hex escape takes in each hex
  // digit that follows, and the a of "ais" is one. The 66666 us per frame agree with rate/scale
  // 15/1: 1000000 / 15 with the fraction dropped.
  EXPECT_EQ(
      run.out,
      "stream 0: video (3), type \"vids\", handler \"PEMU\", compression \"PM50\", size 176x144, rate/scale 15/1, "
      "length 15, name \"\"\n"
      "stream 1: audio (1), type \"auds\", handler \"....\", compression \"0x0055\", size 2 ch 44100 Hz, "
      "rate/scale 1225/32, length 35, name \"English\"\n"
      "stream 2: audio (1), type \"auds\", handler \"....\", compression \"0x2000\", size 2 ch 48000 Hz, "
      "rate/scale 125/4, length 29, name \"Fran\xC3\xA7"
      "ais (commentaire)\"\n"
      "stream 3: audio (1), type \"auds\", handler \"....\", compression \"0x0050\", size 2 ch 48000 Hz, "
      "rate/scale 125/3, length 38, name \"Director's commentary with the composer and the editor\"\n"
      "summary: 4 streams, 0 video streams with stream data, main header 176x144, 15 frames, 66666 us per "
      "frame, OpenDML frames 0\n"
      "idx1: 117 entries\n"
      "metadata: none\n");
}

TEST(AviReaderTool, WorksOnEveryKindOfFileAndRefusesDamagedOnesCleanly) {
  struct Case {
    const char* file;
    // 0 where the reader accepts the file, even with its index gone or its end cut off; 1 where it
    // refuses the file or cannot open it.
    int status;
    // Where this text ends in a newline, nothing may follow it on its line. The missing file has
    // two rows because a row can check just one piece of text.
    const char* mustContain;
  } cases[] = {
      {"avi/damaged_no_idx1.avi", 0, "idx1: none\n"},
      {"avi/damaged_truncated.avi", 0, "stream 1: audio (1)"},
      {"avi/avix_continuation.avi", 0, "OpenDML frames 30\n"},
      {"video/oddsize.avi", 0, "size 200x120"},
      // The reader's own reason follows.
      {"avi/damaged_not_riff.avi", 1, "not an AVI file the reader accepts (it begins with \"This\", not \"RIFF\")\n"},
      {"avi/damaged_strf_size.avi", 1,
       "not an AVI file the reader accepts (stream 0: its format header says 44 bytes, its chunk holds 40)\n"},
      {"avi/damaged_empty_movi.avi", 1,
       "not an AVI file the reader accepts (its movie data list (\"movi\") holds no chunk and no index follows it)\n"},
      {"avi/thirteen_audio.avi", 1, "not an AVI file the reader accepts (it has more than 12 audio streams)\n"},
      {"avi/missing.avi", 1, "Failed to open file: "},
      {"avi/missing.avi", 1, "not an AVI file the reader accepts (it cannot be opened: No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runAvitool({"dump", dataFile(c.file)});
    EXPECT_EQ(run.exitCode, c.status) << c.file;
    // A row does not say which stream its text belongs to, so both are searched as one string.
    const std::string output = run.out + run.err;
    EXPECT_NE(output.find(c.mustContain), std::string::npos) << c.file << ":\n" << output;
  }
}

TEST(AviReaderTool, WrongUsageIsExplained) {
  // In order: no command, a command without its file, an unknown command, and one file too many.
  const std::vector<std::string> wrongUses[] = {{}, {"dump"}, {"list", "x.avi"}, {"dump", "a.avi", "b.avi"}};
  for (const std::vector<std::string>& arguments : wrongUses) {
    const ProgramRun run = runAvitool(arguments);
    // Status 2 keeps wrong usage apart from the 1 of a refused file. The cases have 0, 1, 2 and 3
    // arguments, so the count alone names the one that failed.
    EXPECT_EQ(run.exitCode, 2) << arguments.size();
    EXPECT_EQ(run.out, "") << arguments.size();
    EXPECT_EQ(run.err, "usage: avitool dump FILE\n") << arguments.size();
  }
}
