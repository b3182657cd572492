// The muxer program run as a user runs it: exact standard output, standard error and exit code per command line.

#include "avi/avi_reader.h"
#include "project/menu_chunk.h"
#include "project/menu_nodes.h"
#include "tests/common/avi_rewriter.h"
#include "tests/common/damaged_avi.h"
#include "tests/common/folder_listing.h"
#include "tests/common/program_run.h"
#include "tests/common/riff_builder.h"
#include "tests/muxer/generator_test_support.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
enum class Checker { None, Reading, Failing, Entryless, Real };

const char* checkerFolder(Checker checker) {
  switch (checker) {
    case Checker::Reading:
      return PEMU_VETTLE_DOUBLES_DIR "/reading";
    case Checker::Failing:
      return PEMU_VETTLE_DOUBLES_DIR "/failing";
    case Checker::Entryless:
      return PEMU_VETTLE_DOUBLES_DIR "/entryless";
    case Checker::Real:
      return PEMU_BIN_DIR;
    case Checker::None:
      break;
  }
  return nullptr;
}

// Which muxing library sits beside the program: the stand-in that records its argument vectors, or the real one.
enum class Muxer { None, Recording, Real };

std::string muxerFolder(Muxer muxer) {
  switch (muxer) {
    case Muxer::Recording:
      return gentest::kRecordingLibrary;
    case Muxer::Real:
      return PEMU_BIN_DIR;
    case Muxer::None:
      break;
  }
  return {};
}

// A private folder holding a copy of the program, the chosen libraries and the inputs the command lines name: a
// real AVI file under several names, and one-line files standing for audio, subtitle and project inputs.
class VornCli : public ::testing::Test {
 protected:
  void install(Checker checker, Muxer muxer = Muxer::None) {
    fs::copy_file(PEMU_BIN_DIR "/vorn", folder_.file("vorn"));
    if (const char* libraryFolder = checkerFolder(checker)) {
      fs::copy_file(std::string(libraryFolder) + "/libvettle.so", folder_.file("libvettle.so"));
    }
    if (muxer != Muxer::None) fs::copy_file(muxerFolder(muxer) + "/libjoindle.so", folder_.file("libjoindle.so"));
    for (const char* name : {"clip.avi", "clip.mkv", "clip.pemu"}) {
      fs::copy_file(PEMU_TEST_DATA_DIR "/avi/video_only.avi", folder_.file(name));
    }
    for (const char* name : {"a.mp3", "b.ac3", "a.wav", "s.quib", "s.txt", "p.xml", "p.txt"}) {
      std::ofstream(folder_.file(name)).put('\n');
    }
  }
  // Runs the program in its folder; the recording muxing library notes its argument vectors in "record.txt".
  ProgramRun run(const std::vector<std::string>& arguments, std::vector<std::string> environment = {}) {
    environment.push_back("JOINDLE_RECORD=" + folder_.file("record.txt"));
    return runProgram(folder_.file("vorn"), arguments, folder_.path(), environment);
  }
  std::vector<std::string> recordedRuns() const { return gentest::recordedRuns(folder_.file("record.txt")); }
  // A Quib subtitle file of the subtitles of a small SRT file, made by the development tool.
  void makeQuib(const std::string& name) const {
    const ProgramRun made =
        runProgram(PEMU_TOOLS_DIR "/srt2quib",
                   {PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", folder_.file(name), "176", "144"}, folder_.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  // The track types of the file's streams as the AVI reader sees them; empty when it cannot be read.
  static std::vector<int32_t> streamTypes(const std::string& path) {
    std::vector<int32_t> types;
    AviReader* reader = aviin_open(path, 0);
    if (!reader) return types;
    int32_t streams = 0, withData = 0;
    aviin_get_summary(reader, &streams, &withData);
    for (int32_t n = 0; n < streams; ++n) {
      int32_t type = 0;
      aviin_get_track_type(reader, n, &type);
      types.push_back(type);
    }
    aviin_close(reader);
    return types;
  }

  // The top-level RIFF forms of the file: offset and form type.
  static std::vector<std::pair<size_t, std::string>> riffForms(const avitest::Bytes& bytes) {
    std::vector<std::pair<size_t, std::string>> forms;
    for (size_t at = 0; at + 12 <= bytes.size();) {
      EXPECT_EQ(textAt(bytes, at, 4), "RIFF");
      forms.emplace_back(at, textAt(bytes, at + 8, 4));
      at += 8 + MenuChunkUtility::getU32LE(bytes.data() + at + 4);
    }
    return forms;
  }

  static std::string textAt(const avitest::Bytes& bytes, uint64_t offset, size_t length) {
    if (offset + length > bytes.size()) return {};
    return std::string(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + length));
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

// The project file is handed to the generator as it is; the output name gets ".pemu" unless it ends so.
// The GUI shows a run's two streams through one pipe: the echo of the options comes before the error after it.
TEST_F(VornCli, BothStreamsInOnePipeKeepTheOrderOfPrinting) {
  install(Checker::None);
  const ProgramRun result = runProgram("/bin/sh", {"-c", "exec ./vorn -v missing.avi -o out 2>&1"}, folder_.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, echo({"vidfile[0] = >missing.avi<", "outfile = >out<"}) +
                            "Input file does not exist : missing.avi\naborting\n");
}

TEST_F(VornCli, OutputNameRuleOnTheProjectRoad) {
  install(Checker::None, Muxer::Recording);
  gentest::writeText(folder_.file("p.xml"),
                     gentest::projectXml(gentest::titleXml(20, gentest::sourceXml(21, "featureVideo", "clip.avi") +
                                                                   gentest::trackXml(22, 21, "video", "00dc"))));
  const std::pair<std::string, std::string> cases[] = {
      {"out", "out.pemu"}, {"OUT.PEMU", "OUT.PEMU"}, {"a.b", "a.b.pemu"}, {"film.Pemu", "film.Pemu"}};
  for (const auto& [given, written] : cases) {
    fs::remove(folder_.file("record.txt"));
    const ProgramRun result = run({"-x", "p.xml", "-o", given});
    EXPECT_EQ(result.exitCode, 0) << given;
    EXPECT_EQ(result.out, echo({"xmlfile = >p.xml<", "outfile = >" + given + "<"}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(recordedRuns(), std::vector<std::string>{"-o " + written + " -W 1 -v clip.avi"});
    EXPECT_TRUE(fs::exists(folder_.file(written)));
  }
}

// The example project with real media beside it, as a user runs it from the project's folder.
TEST_F(VornCli, ExampleProjectReachesTheLibrary) {
  install(Checker::None, Muxer::Recording);
  fs::copy_file(PEMU_TEST_DATA_DIR "/project/example.xml", folder_.file("example.xml"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/video_only.avi", folder_.file("menu.avi"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/hh_lowrate.avi", folder_.file("feature.avi"));
  makeQuib("feature-en.quib");
  const ProgramRun result = run({"-x", "example.xml", "-o", "film"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(recordedRuns(), std::vector<std::string>{"-o film.pemu -W 1 --remux feature.avi --b0 feature-en.quib "
                                                     "-M ./metadata_temp.bin"});
  // The menu chunk follows the library's output, and its MENU tree is rewritten in place.
  const avitest::Bytes output = avitest::readFile(folder_.file("film.pemu"));
  const std::vector<std::pair<size_t, std::string>> forms = riffForms(output);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[1].second, "menu");
  const size_t menu = forms[1].first + 24;
  EXPECT_EQ(textAt(output, menu, 4), "MENU");
  EXPECT_EQ(result.out, echo({"xmlfile = >example.xml<", "outfile = >film<"}) + "at MENU " + std::to_string(menu) +
                            "\nafter size " + std::to_string(menu + 8) + "\n");
}

// Every failure of the generation ends the run with exit code 1 and its message; no output is left behind.
TEST_F(VornCli, GenerationFailuresEndTheRun) {
  install(Checker::None, Muxer::Recording);
  const std::string validProject = gentest::projectXml(gentest::titleXml(
      20, gentest::sourceXml(21, "featureVideo", "clip.avi") + gentest::trackXml(22, 21, "video", "00dc")));
  struct Case {
    const char* what;
    std::string project;
    std::vector<std::string> environment;
    bool libraryPresent;
    std::string out;  // after the option echo
    std::string err;
  };
  const std::string caught = "exception caught from : createPemuMediaFile\n";
  const Case cases[] = {
      {"project without its root element",
       "<!-- empty --><Project />",
       {},
       true,
       "No PemuMediaManager element in project file : p.xml\n",
       "No PemuMediaManager element in project file : p.xml\n" + caught},
      {"project that is no XML",
       "PemuMediaManager",
       {},
       true,
       "No XML element in project file : p.xml\n",
       "No XML element in project file : p.xml\n" + caught},
      {"no muxing library",
       validProject,
       {},
       false,
       "Check Log for errors: Could not locate Joindle.dll, please ensure that it's in your path\n",
       "Could not locate Joindle.dll, please ensure that it's in your path\n"
       "Check Log for errors: Could not locate Joindle.dll, please ensure that it's in your path\n" +
           caught},
      {"the library fails",
       validProject,
       {"JOINDLE_RESULT=3"},
       true,
       "Check Log for errors: Joindle failed with result 3 for file : out.pemu (the recording library fails as "
       "asked)\n",
       "Joindle failed with result 3 for file : out.pemu (the recording library fails as asked)\n"
       "Check Log for errors: Joindle failed with result 3 for file : out.pemu (the recording library fails as "
       "asked)\n" +
           caught},
  };
  for (const Case& c : cases) {
    gentest::writeText(folder_.file("p.xml"), c.project);
    if (!c.libraryPresent) fs::rename(folder_.file("libjoindle.so"), folder_.file("away.so"));
    const ProgramRun result = run({"-x", "p.xml", "-o", "out"}, c.environment);
    if (!c.libraryPresent) fs::rename(folder_.file("away.so"), folder_.file("libjoindle.so"));
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.out, echo({"xmlfile = >p.xml<", "outfile = >out<"}) + c.out) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_FALSE(fs::exists(folder_.file("out.pemu"))) << c.what;
  }

  // An invalid project (an audio file that is not there): written beside the validated copy's name as
  // ".bad.xml", the errors in the log file.
  gentest::writeText(folder_.file("p.xml"), gentest::projectXml(gentest::titleXml(
                                                20, gentest::sourceXml(21, "featureVideo", "clip.avi") +
                                                        gentest::trackXml(22, 21, "video", "00dc") +
                                                        gentest::sourceXml(23, "featureAudio", "gone.mp3"))));
  fs::remove(folder_.file("record.txt"));
  const ProgramRun result = run({"-x", "p.xml", "-o", "out"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, echo({"xmlfile = >p.xml<", "outfile = >out<"}) + "See: tmp.xml.log for errors\n");
  EXPECT_EQ(result.err, caught);
  EXPECT_TRUE(fs::exists(folder_.file("tmp.xml.bad.xml")));
  EXPECT_NE(gentest::readText(folder_.file("tmp.xml.log"))
                .find("Invalid path on element MediaSource objectId: 23 path: gone.mp3"),
            std::string::npos);
  EXPECT_TRUE(recordedRuns().empty());
}

// The temporary project file, the job's conversion folder with the converted subtitles and the generator's own
// work folder are gone after every run; the validated copy and the metadata chunk stay in the working folder.
TEST_F(VornCli, BatchRoadLeavesNoWorkFilesBehind) {
  install(Checker::Reading, Muxer::Recording);
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", folder_.file("subs.srt"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/malformed_starts_with_text.srt", folder_.file("bad.srt"));
  fs::remove(folder_.file("s.quib"));
  makeQuib("s.quib");
  const std::string temporary = folder_.file("tmp");
  fs::create_directory(temporary);
  const std::string videoEcho = echo({"vidfile[0] = >clip.avi<", "audfile[0] = >a.mp3<", "subfile[0] = >s.quib<"});
  const std::string checked = "test checker: >clip.avi< 176x144\n";

  ProgramRun result =
      run({"-v", "clip.avi", "-a", "a.mp3", "-s", "s.quib", "-s", "subs.srt", "-o", "out"}, {"TMPDIR=" + temporary});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, videoEcho + echo({"subfile[1] = >subs.srt<", "outfile = >out<"}) + checked);
  EXPECT_EQ(result.err, std::string(kPemuWarning));
  EXPECT_TRUE(fs::is_empty(temporary));
  // The text subtitles reached the library as a Quib subtitle file converted into the job's folder.
  const std::vector<std::string> runs = recordedRuns();
  ASSERT_EQ(runs.size(), 1u);
  const std::string before = "-o out.pemu -W 1 -v clip.avi -a a.mp3 -b s.quib -b " + temporary + "/vorn-";
  const std::string after = ".quib -M ./metadata_temp.bin";
  EXPECT_EQ(runs.front().substr(0, before.size()), before);
  EXPECT_TRUE(runs.front().ends_with(after)) << runs.front();
  EXPECT_TRUE(fs::exists(folder_.file("out.pemu")));
  EXPECT_TRUE(fs::exists(folder_.file("tmp.xml")));
  EXPECT_TRUE(fs::exists(folder_.file("metadata_temp.bin")));

  // A subtitle file that cannot be converted stops the run before anything is written, and the run says why.
  fs::remove(folder_.file("record.txt"));
  result =
      run({"-v", "clip.avi", "-a", "a.mp3", "-s", "s.quib", "-s", "bad.srt", "-o", "bad"}, {"TMPDIR=" + temporary});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, videoEcho + echo({"subfile[1] = >bad.srt<", "outfile = >bad<"}) + checked +
                            "Unable to convert subtitle file : bad.srt\n");
  EXPECT_EQ(result.err, std::string(kPemuWarning) + "No subtitles found in bad.srt\n");
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_TRUE(recordedRuns().empty());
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

// The muxer with the real muxing library: media files that the AVI reader reads back, whose MENU trees name the
// places of their media in the file.
class VornEndToEnd : public VornCli {};

const std::vector<int32_t> kFilmStreams = {3, 1, 1, 6};  // video, the film's audio, the tone, subtitles

TEST_F(VornEndToEnd, BatchRoadWritesAMediaFile) {
  install(Checker::Reading, Muxer::Real);
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/hh_lowrate.avi", folder_.file("film.avi"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/audio/tone.mp3", folder_.file("tone.mp3"));
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", folder_.file("subs.srt"));
  const ProgramRun result = run({"-v", "film.avi", "-a", "tone.mp3", "-s", "subs.srt", "-o", "film"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, kPemuWarning);
  EXPECT_EQ(streamTypes(folder_.file("film.pemu")), kFilmStreams);
  // Without menus nothing follows the library's file.
  const std::vector<std::pair<size_t, std::string>> forms = riffForms(avitest::readFile(folder_.file("film.pemu")));
  ASSERT_FALSE(forms.empty());
  for (const auto& [offset, form] : forms) EXPECT_TRUE(form == "AVI " || form == "AVIX") << offset << " " << form;
}

// The real checker beside the muxer: the level, the tracks found in the video and its metadata come from the
// check itself.
TEST_F(VornEndToEnd, BatchRoadTakesLevelAndTracksFromTheRealCheck) {
  install(Checker::Real, Muxer::Real);
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/multi_audio_named.avi", folder_.file("film.avi"));
  const ProgramRun result = run({"-v", "film.avi", "-o", "film"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");  // the check passed: no warning
  EXPECT_NE(result.out.find("\nResult: PASS\n"), std::string::npos) << result.out;
  const std::string project = gentest::readText(folder_.file("tmp.xml"));
  EXPECT_NE(project.find("<CertLevelMetaData objectID=\"4\" text=\"HD\" />"), std::string::npos) << project;
  for (const char* track :
       {"sourceTrackID=\"01wb\"", "sourceTrackID=\"02wb\"", "sourceTrackID=\"03wb\"", "value=\"English\"",
        "<VideoResolutionMetaData objectID=\"6\" trackID=\"00dc\" height=\"144\" width=\"176\" />"}) {
    EXPECT_NE(project.find(track), std::string::npos) << track;
  }
  EXPECT_EQ(streamTypes(folder_.file("film.pemu")), (std::vector<int32_t>{3, 1, 1, 1}));

  // A video the check fails gives the level "XX" and the warning, and the run goes on.
  fs::copy_file(PEMU_TEST_DATA_DIR "/avi/db_chunks.avi", folder_.file("odd.avi"));
  const ProgramRun failed = run({"-v", "odd.avi", "-o", "odd"});
  EXPECT_EQ(failed.exitCode, 0) << failed.err;
  EXPECT_EQ(failed.err, kPemuWarning);
  EXPECT_NE(gentest::readText(folder_.file("tmp.xml")).find("text=\"XX\""), std::string::npos);
}

// The running time the checker gives a clip: its first stream's length in frames at its frame rate.
double runningSeconds(const std::string& path) {
  AviReader* reader = aviin_open(path, 0);
  if (!reader) return -1;
  AviVideoFormat format{};
  uint32_t length = 0;
  aviin_get_video_format(reader, 0, &format, &length);
  aviin_close(reader);
  return format.rate == 0 ? -1 : static_cast<double>(length) * format.scale / format.rate;
}

// Every clip of the video corpus on the batch road, with the real checker and library: a clip that runs for a
// second or more gives its file; a shorter one has a running time of 0 whole seconds, which the metadata refuses,
// and the console says so, with the validator's errors and where its log lies.
TEST_F(VornEndToEnd, EveryVideoClipGivesItsFileOrTheReason) {
  install(Checker::Real, Muxer::Real);
  const std::string corpus = PEMU_TEST_DATA_DIR "/video";
  bool madeOne = false, refusedOne = false;
  for (const std::string& name : folderListing(corpus)) {
    if (!name.ends_with(".avi")) continue;
    SCOPED_TRACE(name);
    const std::string clip = corpus + "/" + name;
    const double seconds = runningSeconds(clip);
    ASSERT_GT(seconds, 0);
    const ProgramRun result = run({"-v", clip, "-o", "out"});
    const bool written = fs::exists(folder_.file("out.pemu"));
    fs::remove(folder_.file("out.pemu"));
    if (seconds >= 1) {
      madeOne = true;
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_TRUE(written);
      continue;
    }
    refusedOne = true;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(written);
    EXPECT_NE(result.out.find("\nSee: "), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(" errors found: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\nRuntime length information missing on RuntimeMetaData objectId: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(
                  "The video runs for less than a second: a running time of 0 seconds is refused : " + clip + "\n"),
              std::string::npos)
        << result.err;
  }
  EXPECT_TRUE(madeOne && refusedOne);
}

// A video whose chunk claims more bytes than the file holds ends the run inside a small address space, with exit 1,
// the chunk named on the console and no output; counts near 2^31 in its headers leave the run as it is.
TEST_F(VornEndToEnd, AVideoChunkThatClaimsMoreThanTheFileEndsTheRunNamingIt) {
  install(Checker::Real, Muxer::Real);
  const avitest::Bytes clean = avitest::readFile(PEMU_TEST_DATA_DIR "/avi/video_only.avi");
  const std::vector<avitest::AviDamage> cases = avitest::standardAviDamage(clean);
  ASSERT_FALSE(cases.empty());
  for (const avitest::AviDamage& damage : cases) {
    SCOPED_TRACE(damage.what);
    ASSERT_TRUE(avitest::writeFile(folder_.file("film.avi"), avitest::withDamage(clean, damage)));
    const ProgramRun result =
        runProgram(folder_.file("vorn"), {"-v", "film.avi", "-o", "film"}, folder_.path(), {}, 0, 64ull << 20);
    const bool written = fs::exists(folder_.file("film.pemu"));
    fs::remove(folder_.file("film.pemu"));
    if (damage.field == avitest::AviDamage::Field::Count) {
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_TRUE(written);
      continue;
    }
    const char* sizeSource =
        damage.field == avitest::AviDamage::Field::ChunkHeaderSize ? "its header" : "the idx1 index";
    const std::string reason = "(Damaged chunk 00dc at position " + std::to_string(damage.chunkPosition) + " : " +
                               sizeSource + " gives " + std::to_string(damage.value) + " bytes, the file holds " +
                               std::to_string(clean.size() - damage.chunkPosition - 8) +
                               " after the chunk's header : film.avi)\n";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("\nCheck Log for errors: Joindle failed with result 1 for file : film.pemu " + reason),
              std::string::npos)
        << result.out;
    EXPECT_FALSE(written);
  }
}

TEST_F(VornEndToEnd, DemoProjectMenuOffsetsPointAtTheirMedia) {
  install(Checker::None, Muxer::Real);
  // The demo project as it stands in the repository, its media relative to the project's own folder.
  fs::create_directory(folder_.file("project"));
  fs::create_directory(folder_.file("media"));
  for (const char* name : {"project/demo.xml", "project/demo-menu.avi", "project/demo-en.quib", "media/hh_lowrate.avi",
                           "media/tone.mp3"}) {
    fs::copy_file(std::string(PEMU_EXAMPLES_DIR) + "/" + name, folder_.file(name));
  }
  const ProgramRun result =
      runProgram(folder_.file("vorn"), {"-x", "demo.xml", "-o", "../demo"}, folder_.file("project"));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(streamTypes(folder_.file("demo.pemu")), kFilmStreams);

  const avitest::Bytes output = avitest::readFile(folder_.file("demo.pemu"));
  const std::vector<std::pair<size_t, std::string>> forms = riffForms(output);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[1].second, "menu");
  const size_t menu = forms[1].first + 24;
  EXPECT_EQ(result.out, echo({"xmlfile = >demo.xml<", "outfile = >../demo<"}) + "at MENU " + std::to_string(menu) +
                            "\nafter size " + std::to_string(menu + 8) + "\n");
  ASSERT_EQ(textAt(output, menu, 4), "MENU");
  const std::unique_ptr<MenuNode> tree =
      MenuChunkUtility::parse(output.data() + menu, 8 + MenuChunkUtility::getU32LE(output.data() + menu + 4));

  // The title's media begin with the file; the menu video lies in the menu chunk, "MRIF" for its "RIFF".
  std::vector<MenuNode*> titles, menuTracks;
  tree->collectDescendantsByType(Title::kTypeName, titles);
  tree->collectDescendantsByType(MenuTracks::kTypeName, menuTracks);
  ASSERT_EQ(titles.size(), 1u);
  ASSERT_EQ(menuTracks.size(), 1u);
  std::vector<MenuNode*> sources;
  titles.front()->collectDescendantsByType(MediaSource::kTypeName, sources);
  ASSERT_EQ(sources.size(), 3u);
  for (const MenuNode* source : sources) EXPECT_EQ(static_cast<const MediaSource*>(source)->getOffset(), 0u);
  std::vector<MenuNode*> menuVideos;
  menuTracks.front()->collectDescendantsByType(MediaSource::kTypeName, menuVideos);
  ASSERT_EQ(menuVideos.size(), 1u);
  const auto& menuVideo = static_cast<const MediaSource&>(*menuVideos.front());
  const avitest::Bytes video = avitest::readFile(folder_.file("project/demo-menu.avi"));
  EXPECT_EQ(menuVideo.getSize(), video.size());
  EXPECT_EQ(textAt(output, menuVideo.getOffset(), 4), "MRIF");
  EXPECT_EQ(textAt(output, menuVideo.getOffset() + 4, video.size() - 4), std::string(video.begin() + 4, video.end()));
}

}  // namespace

namespace {

// What a failed or interrupted run may leave: the older output as it was, the work files that always stay, and
// nothing else, neither in the output's folder nor in the temporary folder.
class VornOutputSafety : public VornCli {
 protected:
  void SetUp() override { fs::create_directory(temporary_); }

  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // The names in the folder that no run of vorn leaves for good: unfinished outputs and their folders.
  std::vector<std::string> leftovers(const std::string& folder) const {
    std::vector<std::string> found;
    for (const std::string& name : namesIn(folder)) {
      if (name.find(".vorn-") != std::string::npos || name.ends_with(".tmp") || name.ends_with(".part")) {
        found.push_back(name);
      }
    }
    return found;
  }

  // The demo project as it stands in the repository, in "project/" with its media in "media/".
  void installDemo() {
    install(Checker::None, Muxer::Real);
    fs::create_directory(folder_.file("project"));
    fs::create_directory(folder_.file("media"));
    for (const char* name : {"project/demo.xml", "project/demo-menu.avi", "project/demo-en.quib",
                             "media/hh_lowrate.avi", "media/tone.mp3"}) {
      fs::copy_file(std::string(PEMU_EXAMPLES_DIR) + "/" + name, folder_.file(name));
    }
  }

  const std::string temporary_ = folder_.file("tmp");
};

}  // namespace

TEST_F(VornOutputSafety, AFileSizeCapKeepsTheOlderOutputAndLeavesNothingBehind) {
  installDemo();
  const std::string project = folder_.file("project");
  // Uncapped, to learn where the library's file ends and the menu chunk begins.
  ProgramRun result = runProgram(folder_.file("vorn"), {"-x", "demo.xml", "-o", "whole"}, project);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const avitest::Bytes whole = avitest::readFile(folder_.file("project/whole.pemu"));
  const std::vector<std::pair<size_t, std::string>> forms = riffForms(whole);
  ASSERT_EQ(forms.size(), 2u);
  fs::remove(folder_.file("project/whole.pemu"));
  const std::set<std::string> before = namesIn(project);

  // The cap stops the library's own writing, or the menu chunk appended after it.
  for (uint64_t cap : {uint64_t{16} << 10, uint64_t{forms[1].first + 100}}) {
    SCOPED_TRACE(cap);
    gentest::writeText(folder_.file("project/out.pemu"), "OLD");
    result =
        runProgram(folder_.file("vorn"), {"-x", "demo.xml", "-o", "out.pemu"}, project, {"TMPDIR=" + temporary_}, cap);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("(File too large)"), std::string::npos) << result.err;
    EXPECT_EQ(gentest::readText(folder_.file("project/out.pemu")), "OLD");
    EXPECT_EQ(leftovers(project), std::vector<std::string>{});
    std::set<std::string> after = namesIn(project);
    after.erase("out.pemu");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(temporary_));
  }
}

TEST_F(VornOutputSafety, ASignalInTheMiddleOfAMuxKeepsTheOlderOutputAndLeavesNothingBehind) {
  install(Checker::Reading, Muxer::Recording);
  fs::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", folder_.file("subs.srt"));
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    gentest::writeText(folder_.file("out.pemu"), "OLD");
    const pid_t child = startProgramInBackground(
        "./vorn", {"-v", "clip.avi", "-s", "subs.srt", "-o", "out"}, folder_.path(),
        {"JOINDLE_STALL=1", "JOINDLE_RECORD=" + folder_.file("record.txt"), "TMPDIR=" + temporary_});
    ASSERT_GT(child, 0);
    // The library has begun the output once a folder beside it holds bytes of it.
    bool midway = false;
    for (int tenths = 0; tenths < 300 && !midway; ++tenths) {
      for (const std::string& name : leftovers(folder_.path())) {
        std::error_code error;
        midway = midway || fs::file_size(folder_.file(name + "/out.pemu"), error) > 0;
      }
      if (!midway) ::usleep(100000);
    }
    EXPECT_TRUE(midway);
    EXPECT_FALSE(fs::is_empty(temporary_));  // the job's converted subtitles and the run's own folder
    ASSERT_EQ(::kill(child, signalNumber), 0);
    const std::optional<int> status = waitForProgram(child, 20);
    ASSERT_TRUE(status) << "vorn did not end";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), signalNumber);
    EXPECT_EQ(gentest::readText(folder_.file("out.pemu")), "OLD");
    EXPECT_EQ(leftovers(folder_.path()), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(temporary_));
    EXPECT_NE(gentest::readText(folder_.file("run.err")).find("vorn: "), std::string::npos);
  }
}

TEST_F(VornOutputSafety, AnOutputThatIsOneOfTheInputsIsRefused) {
  install(Checker::Reading, Muxer::Recording);
  const avitest::Bytes video = avitest::readFile(folder_.file("clip.pemu"));
  gentest::writeText(folder_.file("p.xml"),
                     gentest::projectXml(gentest::titleXml(20, gentest::sourceXml(21, "featureVideo", "clip.pemu") +
                                                                   gentest::trackXml(22, 21, "video", "00dc"))));
  const std::vector<std::string> commandLines[] = {
      {"-f", "0", "-v", "clip.pemu", "-o", "clip.pemu"},
      {"-f", "0", "-v", "clip.pemu", "-o", "./clip"},
      {"-x", "p.xml", "-o", "clip"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(arguments[arguments.size() - 1]);
    const ProgramRun result = run(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("The output is one of the inputs : "), std::string::npos) << result.out;
    EXPECT_EQ(avitest::readFile(folder_.file("clip.pemu")), video);
    EXPECT_TRUE(recordedRuns().empty());
    EXPECT_EQ(leftovers(folder_.path()), std::vector<std::string>{});
  }
}

TEST_F(VornOutputSafety, InputsThatAreNotPlainFilesAreRefusedWithoutWaiting) {
  install(Checker::Reading, Muxer::Real);
  const std::string timeout = findProgramOnPath("timeout");
  if (timeout.empty()) GTEST_SKIP() << "no timeout program";
  ASSERT_EQ(::mkfifo(folder_.file("pipe.avi").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(folder_.file("pipe.xml").c_str(), 0600), 0);
  gentest::writeText(folder_.file("p.xml"), gentest::projectXml(gentest::titleXml(
                                                20, gentest::sourceXml(21, "featureVideo", "clip.avi") +
                                                        gentest::trackXml(22, 21, "video", "00dc") +
                                                        gentest::sourceXml(23, "featureAudio", "pipe.avi"))));
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"-v", "pipe.avi", "-o", "out"}, "Input file is not a plain file : pipe.avi"},
      {{"-v", "clip.avi", "-a", "pipe.avi", "-o", "out"}, "Input file is not a plain file : pipe.avi"},
      {{"-x", "pipe.xml", "-o", "out"}, "Input file is not a plain file : pipe.xml"},
      // A project's media: the muxing library refuses it.
      {{"-x", "p.xml", "-o", "out"}, "pipe.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments{"20", folder_.file("vorn")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun result = runProgram(timeout, arguments, folder_.path(), {"TMPDIR=" + temporary_});
    EXPECT_EQ(result.exitCode, 1);  // 124 would be the timeout's
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(fs::exists(folder_.file("out.pemu")));
    EXPECT_EQ(leftovers(folder_.path()), std::vector<std::string>{});
  }
}

namespace {

// Where each movie chunk of a file the builder wrote from `layout` ends (its pad byte included).
std::vector<size_t> chunkEnds(const avitest::Bytes& bytes, const avitest::AviLayout& layout) {
  const std::string text(bytes.begin(), bytes.end());
  size_t at = text.find("movi", text.find("hdrl")) + 4;
  std::vector<size_t> ends;
  for (const avitest::MovieChunk& chunk : layout.chunks) {
    at += 8 + chunk.data.size() + (chunk.data.size() & 1);
    ends.push_back(at);
  }
  return ends;
}

void putLe32At(avitest::Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// A source the film cannot be made of ends the run before any output, in one line that names the file and what is
// wrong with it; a source cut short is muxed as far as it goes, and the line says what the film holds. The older
// output stays until a new film takes its place.
TEST_F(VornOutputSafety, ADamagedOrUnusableSourceIsSaidInOneLine) {
  install(Checker::Reading, Muxer::Real);
  makeQuib("s.quib");
  const avitest::AviRewrite video = avitest::readAviForRewrite(PEMU_TEST_DATA_DIR "/avi/video_only.avi");
  const avitest::AviRewrite withAudio = avitest::readAviForRewrite(PEMU_TEST_DATA_DIR "/avi/audio_mp3_cbr.avi");
  const avitest::AviRewrite quib = avitest::readAviForRewrite(folder_.file("s.quib"));
  ASSERT_EQ(video.layout.streams[0].header.length, 30u);

  // Cut inside the chunk after the eleventh: ten whole video chunks are left (the file has no other stream).
  const avitest::Bytes whole = video.build();
  const std::vector<size_t> ends = chunkEnds(whole, video.layout);
  ASSERT_EQ(ends.size(), 30u);
  const avitest::Bytes cut(whole.begin(), whole.begin() + static_cast<long>(ends[9] + 5));
  const avitest::Bytes nothingLeft(whole.begin(), whole.begin() + static_cast<long>(ends[0] - 3));

  const auto edited = [](avitest::AviRewrite file, const std::function<void(avitest::AviLayout&)>& edit) {
    edit(file.layout);
    return file.build();
  };
  const auto videoHeader = [&](uint32_t rate, uint32_t scale, uint32_t width) {
    return edited(video, [=](avitest::AviLayout& layout) {
      layout.streams[0].header.rate = rate;
      layout.streams[0].header.scale = scale;
      putLe32At(layout.streams[0].format, 4, width);
    });
  };
  const auto audioHeader = [&](uint32_t scale, uint32_t sampleRate) {
    return edited(withAudio, [=](avitest::AviLayout& layout) {
      layout.streams[1].header.scale = scale;
      putLe32At(layout.streams[1].format, 4, sampleRate);
    });
  };
  const avitest::Bytes longFormat =
      edited(video, [](avitest::AviLayout& layout) { layout.streams[0].format.push_back(0); });
  const avitest::Bytes narrowSubtitles =
      edited(quib, [](avitest::AviLayout& layout) { putLe32At(layout.streams[0].format, 4, 0); });

  const std::string aborting = "aborting\n";
  const std::string caught = "exception caught from : createPemuMediaFile\n";
  const auto unplayable = [](int stream, const std::string& value, const std::string& file) {
    return "Unplayable stream header of stream " + std::to_string(stream) + " (" + value + ") in file : " + file + "\n";
  };
  const struct {
    const char* what;
    std::string option;  // the input's option: the video, or an audio or subtitle input beside clip.avi
    std::string file;
    std::optional<avitest::Bytes> bytes;  // none: a folder
    std::string err;
    std::optional<uint32_t> filmFrames = std::nullopt;  // of a film made
  } cases[] = {
      {"cut short", "-v", "film.avi", cut,
       "film.avi is damaged: its header announces 30 frames, 10 could be read; the film holds 10\n", 10},
      {"cut before its first frame", "-v", "film.avi", nothingLeft,
       "film.avi is damaged: its header announces 30 frames, none could be read\n" + aborting},
      {"video rate 0", "-v", "film.avi", videoHeader(0, 1, 176),
       unplayable(0, "a video rate of 0", "film.avi") + aborting},
      {"71 minutes a frame", "-v", "film.avi", videoHeader(15, 0x7FFFFFFF, 176),
       unplayable(0, "a video frame duration of scale/rate = 2147483647/15 s, outside 1 ms to 10 s", "film.avi") +
           aborting},
      {"video width 0", "-v", "film.avi", videoHeader(15, 1, 0),
       unplayable(0, "a video picture width of 0", "film.avi") + aborting},
      {"audio scale 0", "-v", "film.avi", audioHeader(0, 44100),
       unplayable(1, "an audio scale of 0", "film.avi") + aborting},
      {"sample rate 0", "-v", "film.avi", audioHeader(32, 0),
       unplayable(1, "an audio sample rate of 0 Hz", "film.avi") + aborting},
      {"sample rate 0xffffffff of an audio input", "-a", "sound.avi", audioHeader(32, 0xFFFFFFFF),
       unplayable(1, "an audio sample rate of 4294967295 Hz, above 768000 Hz", "sound.avi") + caught},
      {"subtitles of width 0", "-s", "narrow.quib", narrowSubtitles,
       unplayable(0, "a bitmap-subtitle picture width of 0", "narrow.quib") + caught},
      {"a format one byte longer than it says", "-v", "film.avi", longFormat,
       "Unable to open file : film.avi (stream 0: its format header says 40 bytes, its chunk holds 41)\n" + aborting},
      {"empty", "-v", "film.avi", avitest::Bytes{}, "Unable to open file : film.avi (it is empty)\n" + aborting},
      {"a folder", "-v", "folder.avi", std::nullopt, "Input file is not a plain file : folder.avi\n" + aborting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes) {
      ASSERT_TRUE(avitest::writeFile(folder_.file(c.file), *c.bytes));
    } else {
      fs::create_directory(folder_.file(c.file));
    }
    gentest::writeText(folder_.file("out.pemu"), "OLD");
    std::vector<std::string> arguments = {"-v", c.file, "-o", "out"};
    if (c.option != "-v") arguments = {"-v", "clip.avi", c.option, c.file, "-o", "out"};
    const ProgramRun result = run(arguments, {"PEMU_TEST_CHECKER_PROFILE=3", "TMPDIR=" + temporary_});
    EXPECT_EQ(result.exitCode, c.filmFrames ? 0 : 1) << result.out;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(leftovers(folder_.path()), std::vector<std::string>{});
    if (!c.filmFrames) {
      EXPECT_EQ(gentest::readText(folder_.file("out.pemu")), "OLD");
      continue;
    }
    // The film holds what the line says.
    AviReader* film = aviin_open(folder_.file("out.pemu"), 0);
    ASSERT_NE(film, nullptr);
    AviVideoFormat format{};
    uint32_t length = 0;
    EXPECT_EQ(aviin_get_video_format(film, 0, &format, &length), 0);
    EXPECT_EQ(length, *c.filmFrames);
    aviin_close(film);
  }
}

// On the project road too: a source cut short in a later title is said with the frames of that title's film, which
// begins where the first title's file ends.
TEST_F(VornEndToEnd, ASourceCutShortInALaterTitleIsSaidWithItsFilmsFrames) {
  install(Checker::None, Muxer::Real);
  const avitest::AviRewrite late = avitest::readAviForRewrite(PEMU_TEST_DATA_DIR "/avi/hh_lowrate.avi");
  const avitest::Bytes whole = late.build();
  const std::vector<size_t> ends = chunkEnds(whole, late.layout);
  size_t videoChunks = 0;
  for (size_t i = 0; i < 40; ++i) videoChunks += late.layout.chunks[i].id.ends_with("dc");
  ASSERT_TRUE(avitest::writeFile(folder_.file("late.avi"),
                                 avitest::Bytes(whole.begin(), whole.begin() + static_cast<long>(ends[39] + 3))));
  gentest::writeText(folder_.file("p.xml"),
                     gentest::projectXml(gentest::titleXml(20, gentest::sourceXml(21, "featureAvi", "clip.avi") +
                                                                   gentest::trackXml(22, 21, "video", "00dc")) +
                                         gentest::titleXml(30, gentest::sourceXml(31, "featureAvi", "late.avi") +
                                                                   gentest::trackXml(32, 31, "video", "00dc"))));
  const ProgramRun result = run({"-x", "p.xml", "-o", "two"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  const std::string frames = std::to_string(videoChunks);
  EXPECT_EQ(result.err, "late.avi is damaged: its header announces 60 frames, " + frames +
                            " could be read; the film holds " + frames + "\n");
  const std::vector<std::pair<size_t, std::string>> forms = riffForms(avitest::readFile(folder_.file("two.pemu")));
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[1].second, "AVI ");
}
