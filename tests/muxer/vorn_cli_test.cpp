// The muxer program run as a user runs it: exact standard output, standard error and exit code per command line.

#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kMuxerUsageScreen[] =
    " usage:\n"
    "  Vorn [<options>]\n"
    "where <options> is any of <-X> or <--LONG_NAME>.\n"
    "-X --LONG_NAME            Type   Default Description\n"
    "-- ---------------------- ------ ------- ---------------------\n"
    "-v --vidfile             |mstrin|   NULL| video filename (.avi,.pemu)          \n"
    "-a --audfile             |mstrin|   NULL| audio filename (.avi,.mp3,.mp2,.ac3,.\n"
    "-s --subfile             |mstrin|   NULL| subtitle filename (.avi,.srt,.pemu,.q\n"
    "-o --outfile             |string|   NULL| output filename (.pemu)              \n"
    "-x --xmlfile             |string|   NULL| Halvor XML configuration filename (.x\n"
    "-f --filetype            |int   |      1| Only allow input files with valid fil\n"
    "-h --help                |help  |       |                                      \n";

const char kPemuWarning[] =
    "WARNING: Files encoded with, GMC, Qpel, MPEG Quantization or files that exceed the VBV limitations will not "
    "playback properly on Pemu Certified hardware devices.  Make sure you select the proper Pemu profile within "
    "the Pemu codec during encoding to ensure proper playback and interoperability on hardware.\n\n";

// Which checker library sits beside the program.
enum class Checker { None, Reading, Failing, Entryless };

const char* checkerFolder(Checker checker) {
  switch (checker) {
    case Checker::Reading:
      return PEMU_VETTLE_DOUBLES_DIR "/reading";
    case Checker::Failing:
      return PEMU_VETTLE_DOUBLES_DIR "/failing";
    case Checker::Entryless:
      return PEMU_VETTLE_DOUBLES_DIR "/entryless";
    case Checker::None:
      break;
  }
  return nullptr;
}

// A private folder holding a copy of the program, the chosen checker library and the inputs the command lines
// name: a real AVI file under several names, and one-line files standing for audio, subtitle and project inputs.
class VornCli : public ::testing::Test {
 protected:
  void install(Checker checker) {
    fs::copy_file(PEMU_BIN_DIR "/vorn", folder_.file("vorn"));
    if (const char* libraryFolder = checkerFolder(checker)) {
      fs::copy_file(std::string(libraryFolder) + "/libvettle.so", folder_.file("libvettle.so"));
    }
    for (const char* name : {"clip.avi", "clip.mkv", "clip.pemu"}) {
      fs::copy_file(PEMU_TEST_DATA_DIR "/avi/video_only.avi", folder_.file(name));
    }
    for (const char* name : {"a.mp3", "b.ac3", "a.wav", "s.quib", "s.txt", "p.xml", "p.txt"}) {
      std::ofstream(folder_.file(name)).put('\n');
    }
  }
  ProgramRun run(const std::vector<std::string>& arguments) {
    return runProgram(folder_.file("vorn"), arguments, folder_.path());
  }
  // The parser's echo of each option it takes.
  static std::string echo(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += " option --" + line + "\n";
    return text;
  }

  ScratchFolder folder_;
};

struct CliCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
};

std::vector<std::string> repeated(const std::string& option, const std::string& value, int count) {
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    words.push_back(option);
    words.push_back(value);
  }
  return words;
}

std::string repeatedEcho(const std::string& longName, const std::string& value, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " option --" + longName + "[" + std::to_string(i) + "] = >" + value + "<\n";
  return text;
}

TEST_F(VornCli, CommandLinesThatStopBeforeGeneration) {
  install(Checker::None);
  std::vector<std::string> nineAudio = {"-v", "clip.avi", "-o", "out"};
  const std::vector<std::string> nine = repeated("-a", "a.mp3", 9);
  nineAudio.insert(nineAudio.end(), nine.begin(), nine.end());
  std::vector<std::string> thirteenAudio = {"-v", "clip.avi", "-o", "out"};
  const std::vector<std::string> thirteen = repeated("-a", "a.mp3", 13);
  thirteenAudio.insert(thirteenAudio.end(), thirteen.begin(), thirteen.end());
  std::vector<std::string> nineSubtitles = {"-v", "clip.avi", "-o", "out"};
  const std::vector<std::string> nineS = repeated("--subfile", "s.quib", 9);
  nineSubtitles.insert(nineSubtitles.end(), nineS.begin(), nineS.end());
  const std::string videoEcho = echo({"vidfile[0] = >clip.avi<", "outfile = >out<"});

  const CliCase cases[] = {
      {"no arguments", {}, kMuxerUsageScreen, "aborting\n"},
      {"help", {"-h"}, kMuxerUsageScreen, "aborting\n"},
      {"unknown option", {"--bogus", "x"}, "Unmatched option [--bogus]\n\n", "aborting\n"},
      {"project and single inputs",
       {"-x", "p.xml", "-v", "clip.avi", "-o", "out"},
       echo({"xmlfile = >p.xml<", "vidfile[0] = >clip.avi<", "outfile = >out<"}) +
           "Options Error: Cannot specify both XML configuration file and discreet input files.\n",
       "aborting\n"},
      {"no output",
       {"-v", "clip.avi"},
       echo({"vidfile[0] = >clip.avi<"}) +
           "Options Error: Must specify at least output video filename and input video filename to run batch "
           "mode.\n",
       "aborting\n"},
      {"output only",
       {"-o", "out", "-a", "a.mp3"},
       echo({"outfile = >out<", "audfile[0] = >a.mp3<"}) +
           "Options Error: Must specify at least output video filename and input video filename to run batch "
           "mode.\n",
       "aborting\n"},
      {"missing video",
       {"-v", "missing.avi", "-o", "out"},
       echo({"vidfile[0] = >missing.avi<", "outfile = >out<"}),
       "Input file does not exist : missing.avi\naborting\n"},
      // Without the checker library the probe fails and the run says only "aborting".
      {"no checker library", {"-v", "clip.avi", "-o", "out"}, videoEcho, "aborting\n"},
      {"a second video is not used",
       {"-v", "clip.avi", "-v", "missing.avi", "-o", "out"},
       echo({"vidfile[0] = >clip.avi<", "vidfile[1] = >missing.avi<", "outfile = >out<"}),
       "aborting\n"},
      {"video extension",
       {"-v", "clip.mkv", "-o", "out"},
       echo({"vidfile[0] = >clip.mkv<", "outfile = >out<"}),
       "Video file has invalid file extension : clip.mkv\naborting\n"},
      {"every bad input is reported",
       {"-v", "clip.avi", "-o", "out", "-a", "a.wav", "-a", "gone.mp3", "-a", "b.ac3", "-s", "s.txt", "-s", "gone.srt"},
       videoEcho + echo({"audfile[0] = >a.wav<", "audfile[1] = >gone.mp3<", "audfile[2] = >b.ac3<",
                         "subfile[0] = >s.txt<", "subfile[1] = >gone.srt<"}),
       "Audio file has invalid file extension : a.wav\nInput file does not exist : gone.mp3\n"
       "Subtitle file has invalid file extension : s.txt\nInput file does not exist : gone.srt\naborting\n"},
      {"nine audio inputs", nineAudio, videoEcho + repeatedEcho("audfile", "a.mp3", 9),
       "Maximum of 8 audio inputs allowed.\naborting\n"},
      {"thirteen audio inputs", thirteenAudio,
       videoEcho + repeatedEcho("audfile", "a.mp3", 12) + "Too many --audfile options specified, maximum 12.\n",
       "aborting\n"},
      {"nine subtitle inputs", nineSubtitles, videoEcho + repeatedEcho("subfile", "s.quib", 9),
       "Maximum of 8 subtitle inputs allowed.\naborting\n"},
      {"output name longer than its storage",
       {"-v", "clip.avi", "-o", std::string(260, 'o')},
       echo({"vidfile[0] = >clip.avi<"}) + "Option value too long, parsing >-o<, maximum 259 characters.\n",
       "aborting\n"},
      {"missing project",
       {"-x", "missing.xml", "-o", "out"},
       echo({"xmlfile = >missing.xml<", "outfile = >out<"}),
       "Input file does not exist : missing.xml\naborting\n"},
      {"project extension",
       {"-x", "p.txt", "-o", "out"},
       echo({"xmlfile = >p.txt<", "outfile = >out<"}),
       "Configuration file has invalid file extension : p.txt\naborting\n"},
      {"the last filetype counts",
       {"-f", "0", "-x", "p.txt", "-o", "out", "-f", "5"},
       echo({"filetype = >0<", "xmlfile = >p.txt<", "outfile = >out<", "filetype = >5<"}),
       "Configuration file has invalid file extension : p.txt\naborting\n"},
  };
  for (const CliCase& c : cases) {
    const ProgramRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
}

// Runs that pass every check reach the generation. Until the project XML writer and the media generator are part
// of the muxer, their stand-ins say what they were asked for and fail.
TEST_F(VornCli, OutputNameRuleOnTheProjectRoad) {
  install(Checker::None);
  const std::pair<std::string, std::string> cases[] = {
      {"out", "out.pemu"}, {"OUT.PEMU", "OUT.PEMU"}, {"a.b", "a.b.pemu"}, {"film.Pemu", "film.Pemu"}};
  for (const auto& [given, written] : cases) {
    const ProgramRun result = run({"-x", "p.xml", "-o", given});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, echo({"xmlfile = >p.xml<", "outfile = >" + given + "<"}));
    EXPECT_EQ(result.err, "The media generator is not available; nothing was written to " + written +
                              "\nexception caught from : createPemuMediaFile\n");
  }
}

// The temporary project file, the job's conversion folder and the converted subtitles are gone after every run.
TEST_F(VornCli, BatchRoadLeavesNoWorkFilesBehind) {
  install(Checker::Reading);
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", folder_.file("subs.srt"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/malformed_starts_with_text.srt", folder_.file("bad.srt"));
  const std::string temporary = folder_.file("tmp");
  fs::create_directory(temporary);
  const std::string videoEcho = echo({"vidfile[0] = >clip.avi<", "audfile[0] = >a.mp3<", "subfile[0] = >s.quib<"});
  const std::string checked = "test checker: >clip.avi< 176x144\n";

  ProgramRun result =
      runProgram(folder_.file("vorn"), {"-v", "clip.avi", "-a", "a.mp3", "-s", "s.quib", "-s", "subs.srt", "-o", "out"},
                 folder_.path(), {"TMPDIR=" + temporary});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, videoEcho + echo({"subfile[1] = >subs.srt<", "outfile = >out<"}) + checked);
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "The project XML writer is not available\n");
  EXPECT_TRUE(fs::is_empty(temporary));

  // A subtitle file that cannot be converted stops the run before anything is written.
  result =
      runProgram(folder_.file("vorn"), {"-v", "clip.avi", "-a", "a.mp3", "-s", "s.quib", "-s", "bad.srt", "-o", "out"},
                 folder_.path(), {"TMPDIR=" + temporary});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, videoEcho + echo({"subfile[1] = >bad.srt<", "outfile = >out<"}) + checked);
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "No subtitles found in bad.srt\n");
  EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(VornCli, MissingEntryShowsOnlyAborting) {
  install(Checker::Entryless);
  const ProgramRun result = run({"-v", "clip.avi", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, echo({"vidfile[0] = >clip.avi<", "outfile = >out<"}));
  EXPECT_EQ(result.err, "aborting\n");
}

TEST_F(VornCli, VideoIsProbedWhateverItsExtension) {
  install(Checker::Reading);
  // With the extension test off, a .mkv video is taken and probed; the missing audio input stops the run.
  ProgramRun result = run({"-f", "0", "-v", "clip.mkv", "-a", "gone.mp3", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            echo({"filetype = >0<", "vidfile[0] = >clip.mkv<", "audfile[0] = >gone.mp3<", "outfile = >out<"}) +
                "test checker: >clip.mkv< 176x144\n");
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "Input file does not exist : gone.mp3\naborting\n");

  // With the test on, the extension is reported, the video is still probed, and the run stops.
  result = run({"-v", "clip.mkv", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, echo({"vidfile[0] = >clip.mkv<", "outfile = >out<"}) + "test checker: >clip.mkv< 176x144\n");
  EXPECT_EQ(result.err,
            "Video file has invalid file extension : clip.mkv\n" + std::string(kPemuWarning) + "aborting\n");
}

TEST_F(VornCli, NamesBeyondLatin1ReachTheChecker) {
  install(Checker::Reading);
  const std::string video = "\xE6\x98\xA0\xE7\x94\xBB.avi";
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/video_only.avi", folder_.file(video));
  const ProgramRun result = run({"-v", video, "-s", "gone.srt", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, echo({"vidfile[0] = >" + video + "<", "subfile[0] = >gone.srt<", "outfile = >out<"}) +
                            "test checker: >" + video + "< 176x144\n");
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "Input file does not exist : gone.srt\naborting\n");
}

TEST_F(VornCli, FailedCheckGivesTheWarningAndGoesOn) {
  install(Checker::Failing);
  const ProgramRun result = run({"-v", "clip.avi", "-a", "gone.mp3", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "Input file does not exist : gone.mp3\naborting\n");
}

}  // namespace
