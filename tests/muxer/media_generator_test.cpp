// The media generator's run over a project file: reading the project, the validated copy, and what the run leaves
// behind when it fails.

#include "project/menu_node.h"
#include "support/exceptions.h"
#include "support/log_manager.h"
#include "tests/muxer/generator_fixture.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using gentest::projectXml;
using gentest::sourceXml;
using gentest::titleXml;
using gentest::trackXml;

class MediaGenerator : public GeneratorFixture {
 protected:
  void SetUp() override { copyData("avi/video_only.avi", "v.avi"); }

  // The project of one title holding the video "v.avi".
  static std::string videoProject() {
    return projectXml(titleXml(20, sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc")));
  }
};

TEST_F(MediaGenerator, ProjectsThatYieldNoTreeFailTheRun) {
  struct Case {
    const char* what;
    std::string bytes;  // nothing is written for "missing"
    std::string message;
    std::string loggedFirst;  // what the reading logs before the run's own message; "?" for the parser's text
  };
  const Case cases[] = {
      {"missing", "", "Unable to read project file : p.xml", ""},
      {"empty", "", "Unable to read project file : p.xml", ""},
      {"no markup", "\xEF\xBB\xBF\n\nPemuMediaManager\n", "No XML element in project file : p.xml", ""},
      {"not well formed", "<PemuMediaManager objectID=\"1\" ><Media></PemuMediaManager>",
       "Unable to parse project file : p.xml", "?"},
      {"not UTF-8", "<PemuMediaManager version=\"\xFF\" />", "Unable to parse project file : p.xml",
       "domParser->parse through an unknown exception"},
      {"no root element", "<!-- a project? --><Project objectID=\"1\" />",
       "No PemuMediaManager element in project file : p.xml", ""},
  };
  for (const Case& c : cases) {
    fs::remove(folder_.file("p.xml"));
    if (std::string(c.what) != "missing") writeProject(c.bytes);
    EXPECT_EQ(generate(), c.message) << c.what;
    EXPECT_EQ(out_, c.message + "\n") << c.what;
    // Without a log file, what is logged goes to standard error, each message on a line of its own.
    if (c.loggedFirst == "?") {
      EXPECT_GT(err_.size(), c.message.size() + 1) << c.what << ": the parser's own message comes first";
      EXPECT_TRUE(err_.ends_with("\n" + c.message + "\n")) << c.what;
    } else {
      EXPECT_EQ(err_, (c.loggedFirst.empty() ? "" : c.loggedFirst + "\n") + c.message + "\n") << c.what;
    }
    EXPECT_TRUE(runs().empty()) << c.what;
    EXPECT_FALSE(fs::exists(folder_.file("tmp.xml"))) << c.what;
  }
}

TEST_F(MediaGenerator, TextBeforeTheRootIsSkipped) {
  const std::string project = videoProject();
  const std::pair<const char*, std::string> cases[] = {
      {"byte-order mark and blank lines", "\xEF\xBB\xBF\r\n\r\n" + project},
      {"declaration and comment", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n" + project},
      {"comment and blank lines", "\n\n<!-- first --><!-- second -->\n" + project},
  };
  for (const auto& [what, text] : cases) {
    fs::remove(folder_.file("record.txt"));
    writeProject(text);
    EXPECT_EQ(generate(), std::nullopt) << what;
    EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 -v v.avi"}) << what;
    // The validated copy is the project in the writer's own form: UTF-8 without a byte-order mark.
    EXPECT_EQ(gentest::readText(folder_.file("tmp.xml")), project) << what;
  }
}

TEST_F(MediaGenerator, InvalidTreeIsWrittenAsBadXmlAndLogged) {
  // Far more missing files than the error text has room for: every one is counted all the same.
  std::string sources;
  for (int i = 0; i < 100; ++i) {
    sources += sourceXml(100 + i, "featureAudio", "a-missing-file-with-a-long-name-" + std::to_string(i) + ".mp3");
  }
  writeProject(
      projectXml(titleXml(20, sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc") + sources)));
  EXPECT_EQ(generate(), "See: tmp.xml.log for errors");
  EXPECT_EQ(out_, "See: tmp.xml.log for errors\n");
  EXPECT_EQ(err_, "") << "with logging switched on, nothing goes to standard error";
  LogManager::instance().flush();

  EXPECT_FALSE(fs::exists(folder_.file("tmp.xml")));
  EXPECT_EQ(gentest::readText(folder_.file("tmp.xml.bad.xml")), gentest::readText(folder_.file("p.xml")));
  const std::string log = gentest::readText(folder_.file("tmp.xml.log"));
  const std::string counted = "message=100 errors found: tmp.xml.bad.xml\n";
  ASSERT_NE(log.find(counted), std::string::npos) << log;
  const size_t lines =
      static_cast<size_t>(std::count(log.begin() + static_cast<long>(log.find(counted)), log.end(), '\n'));
  EXPECT_GT(lines, 10u);
  EXPECT_LT(lines, 100u) << "the error text keeps below its limit";
  EXPECT_NE(log.find("message=See: tmp.xml.log for errors"), std::string::npos);
  EXPECT_TRUE(runs().empty());
  LogManager::instance().toggleLogger();
}

TEST_F(MediaGenerator, ProjectWithoutTitlesWritesOnlyTheValidatedCopy) {
  writeProject(projectXml(""));
  EXPECT_EQ(generate(), std::nullopt);
  EXPECT_TRUE(runs().empty());
  EXPECT_NE(gentest::readText(folder_.file("tmp.xml")).find("\t<Media objectID=\"2\" />\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_.file("out.pemu")));
}

TEST_F(MediaGenerator, FailedRunKeepsTheOlderOutputAndLeavesNothingBehind) {
  // Two titles that are not joined: the second is appended to the first title's output.
  copyData("avi/cif_30fps.avi", "c.avi");
  writeProject(projectXml(titleXml(20, sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc")) +
                          titleXml(40, sourceXml(41, "featureVideo", "c.avi") + trackXml(42, 41, "video", "00dc"))));
  struct Case {
    const char* what;
    const char* variable;  // which runs of the library fail
    size_t runs;
    bool outputStays;
  };
  const Case cases[] = {
      // The output is built beside its name: whichever title fails, the older file stays as it was.
      {"first title fails", "JOINDLE_RESULT", 1, true},
      {"second title fails", "JOINDLE_APPEND_RESULT", 2, true},
  };
  const auto namesInFolder = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.insert(entry.path().filename().string());
    return names;
  };
  gentest::writeText(folder_.file("out.pemu"), "an older file");
  const std::set<std::string> before = namesInFolder();
  for (const Case& c : cases) {
    fs::remove(folder_.file("record.txt"));
    gentest::ScopedEnvironment result(c.variable, "9");
    const std::string failure =
        "Joindle failed with result 9 for file : out.pemu (the recording library fails as asked)";
    EXPECT_EQ(generate(), "Check Log for errors: " + failure) << c.what;
    EXPECT_EQ(out_, "Check Log for errors: " + failure + "\n") << c.what;
    EXPECT_EQ(err_, failure + "\nCheck Log for errors: " + failure + "\n") << c.what;
    EXPECT_EQ(runs().size(), c.runs) << c.what;
    EXPECT_EQ(gentest::readText(folder_.file("out.pemu")), "an older file") << c.what;
    // No unfinished file or folder is left beside it; the work files of the run stay as they always do.
    std::set<std::string> after = namesInFolder();
    after.erase("record.txt");
    after.erase("tmp.xml");
    EXPECT_EQ(after, before) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(MediaGenerator, WorkFilesReplaceALinkInTheirPlaceInsteadOfWritingThroughIt) {
  const std::string metaData =
      "\t<MetaData objectID=\"60\" version=\"1.0\" >\n"
      "\t\t<TitleMetaData objectID=\"61\" text=\"Film\" language=\"en\" />\n"
      "\t</MetaData>\n";
  const std::string valid = projectXml(
      titleXml(20, sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc")), false, metaData);
  const std::string invalid =
      projectXml(titleXml(20, sourceXml(21, "featureVideo", "v.avi") + trackXml(22, 21, "video", "00dc") +
                                  sourceXml(23, "featureAudio", "missing.mp3")));
  const struct {
    const char* workFile;
    const std::string* project;
  } cases[] = {
      {"tmp.xml", &valid},
      {"metadata_temp.bin", &valid},
      // The generator names its log file once: the first invalid run makes it.
      {"tmp.xml.log", &invalid},
      {"tmp.xml.bad.xml", &invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workFile);
    // Someone else's file, and a link to it under the work file's name.
    const std::string victim = folder_.file("someone-elses.txt");
    gentest::writeText(victim, "keep me");
    fs::remove(folder_.file(c.workFile));
    fs::create_symlink(victim, folder_.file(c.workFile));
    writeProject(*c.project);
    const std::optional<std::string> failure = generate();
    EXPECT_EQ(failure.has_value(), c.project == &invalid) << failure.value_or("");
    LogManager::instance().flush();
    if (LogManager::instance().getFlag() == false) LogManager::instance().toggleLogger();
    EXPECT_EQ(gentest::readText(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder_.file(c.workFile)));
    EXPECT_TRUE(fs::is_regular_file(folder_.file(c.workFile)));
    EXPECT_FALSE(gentest::readText(folder_.file(c.workFile)).empty());
  }
}

}  // namespace
