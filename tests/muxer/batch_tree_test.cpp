// The batch road from the mux job to the muxing library: the job's project tree written as a temporary project
// file, read back by the media generator, validated and kept as "tmp.xml", and muxed by the recording library.

#include "muxer/job/mux_project.h"
#include "muxer/media_generator.h"
#include "muxer/source_location.h"
#include "support/exceptions.h"
#include "tests/common/program_run.h"
#include "tests/muxer/generator_test_support.h"
#include "tests/muxer/metadata_dump.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BatchTree : public ::testing::Test {
 protected:
  BatchTree()
      : workingFolder_(folder_.path()),
        record_("JOINDLE_RECORD", folder_.file("record.txt")),
        temporary_("TMPDIR", folder_.file("tmp")) {
    fs::create_directory(folder_.file("tmp"));
  }

  void copyData(const std::string& dataFile, const std::string& name) const {
    fs::copy_file(std::string(PEMU_TEST_DATA_DIR) + "/" + dataFile, folder_.file(name));
  }

  // A job for the video, probed by the checker stand-in that reads it, whose generation loads the recording
  // muxing library.
  std::unique_ptr<CMuxProject> probedJob(const std::u16string& video) {
    auto job = std::make_unique<CMuxProject>();
    job->setCheckerLibraryFolder(PEMU_VETTLE_DOUBLES_DIR "/reading");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(job->probeVideoFile(video, nullptr, nullptr));
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    GenerationDrivers drivers;
    drivers.generateFromProjectXml = [](const std::u16string& xmlPath, const std::u16string& workFolder,
                                        const std::u16string& outputPath, const std::u16string& headerMenuVideo,
                                        ProgressCallback callback, void* context, const std::u16string& logFile) {
      PemuMediaGenerator generator;
      generator.setMuxingLibraryFolder(gentest::kRecordingLibrary);
      if (!logFile.empty()) generator.setLogFile(logFile);
      generator.createPemuMediaFile(xmlPath, workFolder, outputPath, headerMenuVideo, callback, context);
    };
    job->setGenerationDrivers(std::move(drivers));
    job->setOutputFile(u"out");
    return job;
  }

  static std::unique_ptr<CAudioTrack> audioInput(const char16_t* file) {
    return std::make_unique<CAudioTrack>(u"Normal", u"English", file, 0);
  }

  std::vector<std::string> runs() const { return gentest::recordedRuns(folder_.file("record.txt")); }

  ScratchFolder folder_;
  gentest::WorkingFolder workingFolder_;
  gentest::ScopedEnvironment record_;
  gentest::ScopedEnvironment temporary_;
};

TEST_F(BatchTree, BatchJobReachesTheLibrary) {
  copyData("avi/hh_lowrate.avi", "clip.avi");
  copyData("audio/tone.mp3", "a.mp3");
  copyData("audio/tone.mp3", "b.mp3");
  copyData("text/utf8_lf.srt", "s.srt");
  std::unique_ptr<CMuxProject> job = probedJob(u"clip.avi");
  job->addAudioTrack(audioInput(u"a.mp3"));
  job->addAudioTrack(audioInput(u"b.mp3"));
  job->addSubtitleTrack(std::make_unique<CSubtitleTrack>(u"Normal", u"English", u"s.srt", 0));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(job->createPemuMediaFile(nullptr, nullptr));
  ::testing::internal::GetCapturedStdout();

  // The text subtitle reached the library as the Quib subtitle file the job converted it into.
  const std::vector<std::string> recorded = runs();
  ASSERT_EQ(recorded.size(), 1u);
  const std::string& run = recorded.front();
  const size_t subtitles = run.find(" -b ") + 4;
  const size_t metadata = run.find(" -M ");
  ASSERT_LT(subtitles, metadata) << run;
  const fs::path converted = run.substr(subtitles, metadata - subtitles);
  EXPECT_EQ(converted.extension(), ".quib");
  EXPECT_EQ(run.substr(0, subtitles) + "S" + run.substr(metadata),
            "-o out.pemu -W 1 -v clip.avi --a0 clip.avi -a a.mp3 -a b.mp3 -b S -M ./metadata_temp.bin");

  // The validated copy: well-formed XML, with the job's track ids, one source per file and kind, a lookup with
  // an "en" translation per title and track, and the metadata the probe found.
  if (const std::string xmllint = findProgramOnPath("xmllint"); !xmllint.empty()) {
    const ProgramRun checked = runProgram(xmllint, {"--noout", folder_.file("tmp.xml")}, folder_.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
  }
  PemuMediaGenerator reader;
  std::unique_ptr<MenuNode> copy = reader.parseProjectXml(u"tmp.xml");
  ASSERT_TRUE(copy);
  EXPECT_EQ(describeTree(*copy),
            "PemuMediaManager\n"
            "  Media\n"
            "    MenuTracks\n"
            "    Title audio=00wb subtitle=00sb en=\"clip.avi\"\n"
            "      MediaSource featureVideo clip.avi\n"
            "      MediaTrack video 00dc source=clip.avi sourceTrack=none en en=\"clip.avi\"\n"
            "      MediaSource featureAudio clip.avi\n"
            "      MediaTrack audio 00wb source=clip.avi sourceTrack=01wb en en=\"Audio Track 1\"\n"
            "      MediaSource featureAudio a.mp3\n"
            "      MediaTrack audio 01wb source=a.mp3 sourceTrack=none en en=\"\"\n"
            "      MediaSource featureAudio b.mp3\n"
            "      MediaTrack audio 02wb source=b.mp3 sourceTrack=none en en=\"\"\n"
            "      MediaSource featureSubtitle " +
                converted.string() +
                "\n"
                "      MediaTrack subtitle 00sb source=" +
                converted.string() +
                " sourceTrack=none en en=\"\"\n"
                "  TranslationTable\n"
                "    TranslationLookup\n"
                "      Translation en=\"clip.avi\"\n"
                "    TranslationLookup\n"
                "      Translation en=\"clip.avi\"\n"
                "    TranslationLookup\n"
                "      Translation en=\"Audio Track 1\"\n"
                "    TranslationLookup\n"
                "      Translation en=\"\"\n"
                "    TranslationLookup\n"
                "      Translation en=\"\"\n"
                "    TranslationLookup\n"
                "      Translation en=\"\"\n"
                "  MetaData\n"
                "    CreatorToolMetaData Vorn\n"
                "    TitleMetaData en clip.avi\n"
                "    CertLevelMetaData XX\n"
                "    RuntimeMetaData [00dc] 4\n"
                "    VideoResolutionMetaData [00dc] 176x144\n"
                "    FrameRateMetaData [00dc] 15/1\n");

  // The temporary project file is gone; the converted subtitles go with the job.
  EXPECT_EQ(fs::directory_iterator(folder_.file("tmp"))->path(), converted.parent_path());
  job.reset();
  EXPECT_TRUE(fs::is_empty(folder_.file("tmp")));
}

TEST_F(BatchTree, SharedSourcesReachTheLibraryOnce) {
  // Three audio streams found in the video share one source of their own; one file given twice is one source.
  copyData("avi/multi_audio_named.avi", "m.avi");
  copyData("audio/tone.mp3", "a.mp3");
  std::unique_ptr<CMuxProject> job = probedJob(u"m.avi");
  job->addAudioTrack(audioInput(u"a.mp3"));
  job->addAudioTrack(audioInput(u"a.mp3"));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(job->createPemuMediaFile(nullptr, nullptr));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(runs(), std::vector<std::string>{"-o out.pemu -W 1 -v m.avi --a0 m.avi --a1 m.avi --a2 m.avi -a a.mp3 "
                                             "-M ./metadata_temp.bin"});
}

TEST_F(BatchTree, FailedGenerationLeavesNoWorkFilesBehind) {
  copyData("avi/hh_lowrate.avi", "clip.avi");
  copyData("text/utf8_lf.srt", "s.srt");
  std::unique_ptr<CMuxProject> job = probedJob(u"clip.avi");
  job->addSubtitleTrack(std::make_unique<CSubtitleTrack>(u"Normal", u"English", u"s.srt", 0));
  gentest::ScopedEnvironment failing("JOINDLE_RESULT", "1");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(job->createPemuMediaFile(nullptr, nullptr));
  // The library's reason reaches the user, though the road's callback is null.
  const std::string failure = "Joindle failed with result 1 for file : out.pemu (the recording library fails as asked)";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Check Log for errors: " + failure + "\n");
  // Every message ends its line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            failure + "\nCheck Log for errors: " + failure + "\nexception caught from : createPemuMediaFile\n");
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_FALSE(fs::exists(folder_.file("out.pemu")));
  job.reset();
  EXPECT_TRUE(fs::is_empty(folder_.file("tmp")));
}

// A batch tree that fails validation says why on the console, as the project road does, though its log lies beside
// the temporary project file; a running time of 0 (a video shorter than a second) is named as the cause.
TEST_F(BatchTree, AnInvalidTreeSaysWhyOnTheConsole) {
  copyData("avi/hh_lowrate.avi", "clip.avi");
  struct Case {
    const char* what;
    std::function<void(CMuxProject&)> damage;
    std::string error;
    bool shorterThanASecond;
  };
  const Case cases[] = {
      {"no width", [](CMuxProject& job) { job.setVideoResolution(0, 144, u"00dc"); },
       "\nWidth missing on VideoResolutionMetaData objectId: ", false},
      {"shorter than a second", [](CMuxProject& job) { job.setRuntime(0, u"00dc"); },
       "\nRuntime length information missing on RuntimeMetaData objectId: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMuxProject> job = probedJob(u"clip.avi");
    c.damage(*job);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(job->createPemuMediaFile(nullptr, nullptr), PemuException);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.starts_with("See: " + folder_.file("tmp/aax")) && out.ends_with(".log for errors\n")) << out;
    EXPECT_TRUE(err.starts_with("1 errors found: " + folder_.file("tmp/aax"))) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    const std::string shortVideo =
        "The video runs for less than a second: a running time of 0 seconds is refused : clip.avi\n";
    EXPECT_EQ(err.ends_with(shortVideo), c.shorterThanASecond) << err;
    EXPECT_TRUE(runs().empty());
  }
}

}  // namespace
