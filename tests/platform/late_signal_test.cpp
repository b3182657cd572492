// Every program that writes a result says, when a signal ends it, what the signal left. Here the signal comes
// just after the new result took its name (a test library loaded into the program holds it there, see
// rename_stall.cpp): the message must say that the new file is complete, and the file must be there, whole.

#include "subtool/bmp4.h"
#include "subtool/timecode_file.h"
#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"
#include "tests/subtool/subtool_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using subtooltest::readBytes;
using subtooltest::writeBytes;

struct ProgramCase {
  const char* name;  // as the message names it
  std::string program;
  std::vector<std::string> arguments;
  std::string result;  // in the scratch folder
  // Puts the program's inputs into the folder.
  std::function<void(const ScratchFolder&)> prepare;
  std::vector<std::string> environment{};
};

void copyInto(const ScratchFolder& folder, const std::string& from, const std::string& name) {
  fs::copy_file(from, folder.file(name), fs::copy_options::overwrite_existing);
}

// A timecode file of one subtitle and its bitmap, as the GUI exports them.
void prepareSubtitleTool(const ScratchFolder& folder) {
  subtooltest::writeBitmap(folder.file("movie00001.bmp"), 40, 20);
  writeBytes(folder.file("movie.sub"),
             subtooltest::timecodeText(TvStandard::Pal, false,
                                       {formatListLine("movie", 1, "00:00:01:00", "00:00:02:00", 40, 20, 100, 400)}));
}

std::vector<ProgramCase> programCases() {
  return {
      {"vorn",
       "./vorn",
       {"-v", "clip.avi", "-o", "out"},
       "out.pemu",
       [](const ScratchFolder& folder) {
         // The muxer loads its libraries from its own folder: the real muxing library and a checker that reads
         // the video's headers only.
         copyInto(folder, PEMU_BIN_DIR "/vorn", "vorn");
         copyInto(folder, PEMU_BIN_DIR "/libjoindle.so", "libjoindle.so");
         copyInto(folder, PEMU_VETTLE_DOUBLES_DIR "/reading/libvettle.so", "libvettle.so");
         copyInto(folder, PEMU_TEST_DATA_DIR "/avi/video_only.avi", "clip.avi");
       },
       {"PEMU_TEST_CHECKER_PROFILE=3"}},
      {"tilvex", PEMU_BIN_DIR "/tilvex", {"movie.sub", "movie.quib"}, "movie.quib", prepareSubtitleTool},
      {"srt2quib",
       PEMU_TOOLS_DIR "/srt2quib",
       {"subs.srt", "subs.quib"},
       "subs.quib",
       [](const ScratchFolder& folder) { copyInto(folder, PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", "subs.srt"); }},
      {"joindle",
       PEMU_TOOLS_DIR "/joindle",
       {"-o", "out.avi", "-W", "1", "-v", "clip.avi"},
       "out.avi",
       [](const ScratchFolder& folder) { copyInto(folder, PEMU_TEST_DATA_DIR "/avi/video_only.avi", "clip.avi"); }},
      {"projxml",
       PEMU_TOOLS_DIR "/projxml",
       {"metachunk", "example.xml", "meta.bin"},
       "meta.bin",
       [](const ScratchFolder& folder) { copyInto(folder, PEMU_TEST_DATA_DIR "/project/example.xml", "example.xml"); }},
  };
}

// Runs the program until the rename onto `renamedTo` (a path as the program names it), signals it there and gives
// the wait status.
int signalAfterRename(const ScratchFolder& folder, const ProgramCase& c, const std::string& renamedTo, int signal) {
  std::vector<std::string> environment = c.environment;
  environment.push_back("LD_PRELOAD=" PEMU_RENAME_STALL_LIBRARY);
  environment.push_back("PEMU_RENAME_STALL=" + renamedTo);
  environment.push_back("PEMU_RENAME_MARKER=" + folder.file("renamed"));
  const pid_t child = startProgramInBackground(c.program, c.arguments, folder.path(), environment);
  EXPECT_GT(child, 0);
  bool renamed = false;
  for (int tenths = 0; tenths < 300 && !renamed; ++tenths) {
    renamed = fs::exists(folder.file("renamed"));
    if (!renamed) ::usleep(100000);
  }
  EXPECT_TRUE(renamed);
  ::kill(child, signal);
  const std::optional<int> status = waitForProgram(child, 30);
  EXPECT_TRUE(status) << "the program did not end";
  return status.value_or(0);
}

// The names in the folder that only unfinished work has: the temporary files and folders beside a result.
std::vector<std::string> hiddenNames(const ScratchFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

}  // namespace

TEST(LateSignal, EveryProgramSaysThatItsNewResultIsComplete) {
  for (const ProgramCase& c : programCases()) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    c.prepare(folder);
    writeBytes(folder.file(c.result), "OLD");
    const int status = signalAfterRename(folder, c, c.result, SIGTERM);
    ASSERT_TRUE(WIFSIGNALED(status)) << readBytes(folder.file("run.err"));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const std::string err = readBytes(folder.file("run.err"));
    const std::string message =
        std::string(c.name) + ": terminated (SIGTERM); the new file is complete, work files were removed\n";
    EXPECT_TRUE(err.ends_with(message)) << err;
    const std::string result = readBytes(folder.file(c.result));
    EXPECT_NE(result, "OLD");
    EXPECT_GT(result.size(), 8u);
    EXPECT_EQ(hiddenNames(folder), std::vector<std::string>{});
  }
}

// A signal at a rename that is not the result's (the subtitle tool's log takes its name first) still finds the
// older result in place, and says so.
TEST(LateSignal, ASignalBeforeTheResultIsInPlaceKeepsTheOlderOne) {
  ScratchFolder folder;
  const ProgramCase tilvex = programCases()[1];
  ASSERT_STREQ(tilvex.name, "tilvex");
  tilvex.prepare(folder);
  writeBytes(folder.file("movie.quib"), "OLD");
  const int status = signalAfterRename(folder, tilvex, "tilvez.log", SIGINT);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(readBytes(folder.file("run.err"))
                  .ends_with("tilvex: interrupted (SIGINT); unfinished files were removed and older results left as "
                             "they were\n"));
  EXPECT_EQ(readBytes(folder.file("movie.quib")), "OLD");
  EXPECT_EQ(hiddenNames(folder), std::vector<std::string>{});
}
