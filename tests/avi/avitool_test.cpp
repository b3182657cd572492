// The development tool avitool over files of the test data.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

namespace {

struct ToolRun {
  int status;
  std::string output;
};

// Runs avitool with the arguments (already quoted for the shell), standard error joined to standard output.
ToolRun runAvitool(const std::string& arguments) {
  const std::string command = std::string("'") + PEMU_TOOLS_DIR + "/avitool' " + arguments + " 2>&1";
  ToolRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string dataFile(const std::string& name) { return std::string("'") + PEMU_TEST_DATA_DIR + "/" + name + "'"; }

}  // namespace

TEST(AviReaderTool, DumpsStreamsSummaryIndexAndMetadata) {
  const ToolRun run = runAvitool("dump " + dataFile("avi/multi_audio_named.avi"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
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
    int status;
    const char* mustContain;
  } cases[] = {
      {"avi/damaged_no_idx1.avi", 0, "idx1: none\n"},
      {"avi/damaged_truncated.avi", 0, "stream 1: audio (1)"},
      {"avi/avix_continuation.avi", 0, "OpenDML frames 30\n"},
      {"video/oddsize.avi", 0, "size 200x120"},
      {"avi/damaged_not_riff.avi", 1, "not an AVI file the reader accepts"},
      {"avi/damaged_strf_size.avi", 1, "not an AVI file the reader accepts"},
      {"avi/damaged_empty_movi.avi", 1, "not an AVI file the reader accepts"},
      {"avi/thirteen_audio.avi", 1, "not an AVI file the reader accepts"},
      {"avi/missing.avi", 1, "Failed to open file: "},
  };
  for (const Case& c : cases) {
    const ToolRun run = runAvitool("dump " + dataFile(c.file));
    EXPECT_EQ(run.status, c.status) << c.file;
    EXPECT_NE(run.output.find(c.mustContain), std::string::npos) << c.file << ":\n" << run.output;
  }
}

TEST(AviReaderTool, WrongUsageIsExplained) {
  for (const char* arguments : {"", "dump", "list x.avi", "dump a.avi b.avi"}) {
    const ToolRun run = runAvitool(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.output, "usage: avitool dump FILE\n") << arguments;
  }
}
