// The mux job's road to the generator: the project tree of the batch road, the temporary project file, and what
// reaches the generator on both roads.

#include "muxer/job/mux_project.h"
#include "muxer/source_location.h"
#include "platform/file.h"
#include "platform/temp_file.h"
#include "support/exceptions.h"
#include "tests/muxer/metadata_dump.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the two generation steps were handed.
struct GenerationRecord {
  // Stays false when the job hands over a project file and builds no tree.
  bool treeWritten = false;
  std::string tree;
  std::string projectPath;
  // Whether the file was there at the moment of the writing step, as it is deleted before the test
  // can look.
  bool projectFileExisted = false;
  // In this order: project file, work folder, output, header menu video, log file.
  std::vector<std::string> generatorArguments;
  bool callbackPassedOn = false;
};

// Does nothing; it serves as a known address, by which the generation step recognises the
// callback.
int noteProgress(void*, int, int, const char*) { return 0; }

// Builds drivers that note what they get and produce no files. They hold the record by reference,
// so it must live until the job's run is over.
GenerationDrivers recordingDrivers(GenerationRecord& record, bool generatorFails = false) {
  GenerationDrivers drivers;
  drivers.writeProjectXml = [&record](const std::u16string& path, MenuNode* root) {
    record.treeWritten = true;
    // The tree is turned into text during the call, so the tests need not care how long the nodes
    // live.
    record.tree = describeTree(*root);
    record.projectPath = locationForMessage(path);
    // The recording step writes nothing itself, so a file found here was made by the job before
    // this step.
    record.projectFileExisted = platform::isRegularOrDeviceFile(record.projectPath);
  };
  drivers.generateFromProjectXml = [&record, generatorFails](
                                       const std::u16string& xmlPath, const std::u16string& workFolder,
                                       const std::u16string& outputPath, const std::u16string& headerMenuVideo,
                                       ProgressCallback callback, void* context, const std::u16string& logFile) {
    record.generatorArguments = {locationForMessage(xmlPath), locationForMessage(workFolder),
                                 locationForMessage(outputPath), locationForMessage(headerMenuVideo),
                                 locationForMessage(logFile)};
    // Both the function and its context must arrive; in the tests that pass null this stays false.
    record.callbackPassedOn = callback == noteProgress && context == &record;
    // Thrown only after the arguments are noted, so a test of a failed run can still check them.
    if (generatorFails) throw PemuException("generation failed");
  };
  return drivers;
}

// An audio file of its own: no source track id is set, which the tree shows as "sourceTrack=none".
std::unique_ptr<CAudioTrack> audioInput(const char16_t* file) {
  return std::make_unique<CAudioTrack>(u"Normal", u"English", file, 0);
}

// An audio stream found inside the video.
std::unique_ptr<CAudioTrack> foundAudio(const std::u16string& video, const char16_t* chunkId, const char16_t* name) {
  // The chunk id names the stream within the video and comes out as sourceTrack, apart from the id
  // that the track gets in the output.
  auto track = std::make_unique<CAudioTrack>();
  track->setFile(video);
  track->setSourceTrackID(chunkId);
  track->setName(name);
  return track;
}

// Output ids are given per kind in the order of adding: the two MP3 files become 00wb and 01wb,
// and the title's defaults are the first audio and the first subtitle. The five lookups belong to
// the title and its four tracks, and the video track takes the title's name.
TEST(MuxJobProjectTree, BatchJobWithInputs) {
  CMuxProject job;
  job.setTitle(u"clip.avi");
  job.setVideoFile(u"/v/clip.avi");
  job.setOutputFile(u"/out/film");
  job.addAudioTrack(audioInput(u"/a/a.mp3"));
  job.addAudioTrack(audioInput(u"/a/b.mp3"));
  job.addSubtitleTrack(std::make_unique<CSubtitleTrack>(u"Normal", u"English", u"/s/s.quib", 0));
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record));
  // The record doubles as the callback's context, which lets the generation step check that it
  // arrives unchanged.
  ASSERT_TRUE(job.createPemuMediaFile(noteProgress, &record));

  EXPECT_EQ(record.tree,
            "PemuMediaManager\n"
            "  Media\n"
            "    MenuTracks\n"
            "    Title audio=00wb subtitle=00sb en=\"clip.avi\"\n"
            "      MediaSource featureVideo /v/clip.avi\n"
            "      MediaTrack video 00dc source=/v/clip.avi sourceTrack=none en en=\"clip.avi\"\n"
            "      MediaSource featureAudio /a/a.mp3\n"
            "      MediaTrack audio 00wb source=/a/a.mp3 sourceTrack=none en en=\"\"\n"
            "      MediaSource featureAudio /a/b.mp3\n"
            "      MediaTrack audio 01wb source=/a/b.mp3 sourceTrack=none en en=\"\"\n"
            "      MediaSource featureSubtitle /s/s.quib\n"
            "      MediaTrack subtitle 00sb source=/s/s.quib sourceTrack=none en en=\"\"\n"
            "  TranslationTable\n"
            "    TranslationLookup\n"
            "      Translation en=\"clip.avi\"\n"
            "    TranslationLookup\n"
            "      Translation en=\"clip.avi\"\n"
            "    TranslationLookup\n"
            "      Translation en=\"\"\n"
            "    TranslationLookup\n"
            "      Translation en=\"\"\n"
            "    TranslationLookup\n"
            "      Translation en=\"\"\n"
            "  MetaData\n"
            "    CreatorToolMetaData Vorn\n"
            "    TitleMetaData en clip.avi\n");
  // The tree went to a new temporary file, which is gone once the run is over; the generator read that file.
  EXPECT_TRUE(record.projectFileExisted);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
  // the temporary folder and a name beginning with "aax".
  EXPECT_EQ(record.projectPath.rfind(platform::tempDirectory() + "/aax", 0), 0u) << record.projectPath;
  EXPECT_FALSE(platform::isRegularOrDeviceFile(record.projectPath));
  // The output was set as "/out/film", so the job adds the extension. The three options that were
  // not set arrive as empty strings.
  EXPECT_EQ(record.generatorArguments, (std::vector<std::string>{record.projectPath, "", "/out/film.pemu", "", ""}));
  EXPECT_TRUE(record.callbackPassedOn);
}

// Streams 01wb and 02wb of the video become 00wb and 01wb in the output, and the MP3 follows as
// 02wb. Both found streams hang under a single audio source, which stays apart from the video
// source although the file is the same.
TEST(MuxJobProjectTree, StreamsOfTheVideoShareOneSourceOfTheirOwn) {
  CMuxProject job;
  job.setVideoFile(u"/v/clip.avi");
  job.addAudioTrack(foundAudio(u"/v/clip.avi", u"01wb", u"English"));
  job.addAudioTrack(foundAudio(u"/v/clip.avi", u"02wb", u"Audio Track 2"));
  job.addAudioTrack(audioInput(u"/a/a.mp3"));
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record));
  ASSERT_TRUE(job.createPemuMediaFile(nullptr, nullptr));
  // Cuts out the title's part alone, from its line up to the translation table, since the rest of
  // the tree does not matter here.
  const std::string title = record.tree.substr(record.tree.find("    Title"),
                                               record.tree.find("  TranslationTable") - record.tree.find("    Title"));
  EXPECT_EQ(title,
            "    Title audio=00wb subtitle=none en=\"\"\n"
            "      MediaSource featureVideo /v/clip.avi\n"
            "      MediaTrack video 00dc source=/v/clip.avi sourceTrack=none en en=\"\"\n"
            "      MediaSource featureAudio /v/clip.avi\n"
            "      MediaTrack audio 00wb source=/v/clip.avi sourceTrack=01wb en en=\"English\"\n"
            "      MediaTrack audio 01wb source=/v/clip.avi sourceTrack=02wb en en=\"Audio Track 2\"\n"
            "      MediaSource featureAudio /a/a.mp3\n"
            "      MediaTrack audio 02wb source=/a/a.mp3 sourceTrack=none en en=\"\"\n");
}

// Without audio or subtitle tracks there is no first one to name, so both defaults must read
// "none".
TEST(MuxJobProjectTree, VideoAloneKeepsNoDefaultTracks) {
  CMuxProject job;
  job.setVideoFile(u"/v/clip.avi");
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record));
  ASSERT_TRUE(job.createPemuMediaFile(nullptr, nullptr));
  EXPECT_NE(record.tree.find("    Title audio=none subtitle=none en=\"\"\n"), std::string::npos) << record.tree;
}

// Runs a real conversion of an SRT file. The job lives on the heap so that the test can destroy it
// midway and look at what is left on disk.
TEST(MuxJobProjectTree, TextSubtitlesAreConvertedIntoTheJobsOwnFolder) {
  ScratchFolder inputs;
  const std::string subtitles = inputs.file("s.srt");
  std::filesystem::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", subtitles);
  auto job = std::make_unique<CMuxProject>();
  job->setVideoFile(u"/v/clip.avi");
  job->addSubtitleTrack(std::make_unique<CSubtitleTrack>(u"Normal", u"English", locationFromSystem(subtitles), 0));
  GenerationRecord record;
  job->setGenerationDrivers(recordingDrivers(record));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(job->createPemuMediaFile(nullptr, nullptr));
  ::testing::internal::GetCapturedStdout();

  // The converted file's path is not known beforehand, so it is read from the tree: the text
  // between this prefix and the end of the line.
  const std::string sourceLine = "      MediaSource featureSubtitle ";
  const size_t at = record.tree.find(sourceLine);
  ASSERT_NE(at, std::string::npos) << record.tree;
  const size_t start = at + sourceLine.size();
  const std::filesystem::path converted = record.tree.substr(start, record.tree.find('\n', start) - start);
  EXPECT_EQ(converted.extension(), ".quib");
  // The track must name the same file as its source; the space at the end keeps a longer path from
  // matching.
  EXPECT_NE(record.tree.find("MediaTrack subtitle 00sb source=" + converted.string() + " "), std::string::npos);
  // The run is over here, yet the file is still there: unlike the temporary project file, it lives
  // as long as the job.
  EXPECT_TRUE(std::filesystem::exists(converted));
  // The job's folder and what it converted go with the job.
  job.reset();
  // The folder that held the converted file must be gone too, while the user's own subtitle file
  // stays.
  EXPECT_FALSE(std::filesystem::exists(converted.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(subtitles));
}

// Subtitles are converted before the tree is written, so neither recording step is reached. The
// exception leaves createPemuMediaFile, whereas a failure in the generation step is caught there
// and returned as false.
TEST(MuxJobProjectTree, UnconvertibleSubtitleStopsTheRun) {
  CMuxProject job;
  job.setVideoFile(u"/v/clip.avi");
  job.addSubtitleTrack(std::make_unique<CSubtitleTrack>(
      u"Normal", u"English", locationFromSystem(PEMU_TEST_DATA_DIR "/text/malformed_starts_with_text.srt"), 0));
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record));
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(job.createPemuMediaFile(nullptr, nullptr), PemuException);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(record.treeWritten);
  EXPECT_TRUE(record.generatorArguments.empty());
}

// With a project file set, the job builds no tree and passes the path straight on. The generation
// is made to fail so that the clean-up after a failure is also shown to spare the user's file.
TEST(MuxJobProjectTree, ProjectFileGoesToTheGeneratorAsItIs) {
  ScratchFolder folder;
  const std::string project = folder.file("p.xml");
  std::ofstream(project) << "<PemuMediaManager/>";
  CMuxProject job;
  job.setXmlFile(locationFromSystem(project));
  job.setOutputFile(u"out");
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record, true));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(job.createPemuMediaFile(nullptr, nullptr));
  // Only the place of the catch is printed here, not the exception's own text, "generation
  // failed".
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "exception caught from : createPemuMediaFile\n");
  EXPECT_FALSE(record.treeWritten);
  // The extension is added on this road as well: "out" arrives as "out.pemu".
  EXPECT_EQ(record.generatorArguments, (std::vector<std::string>{project, "", "out.pemu", "", ""}));
  EXPECT_TRUE(platform::isRegularOrDeviceFile(project)) << "the user's project file is never deleted";
}

TEST(MuxJobProjectTree, TemporaryProjectIsDeletedAfterAFailedGeneration) {
  CMuxProject job;
  job.setVideoFile(u"/v/clip.avi");
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record, true));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(job.createPemuMediaFile(nullptr, nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "exception caught from : createPemuMediaFile\n");
  // Asserted first because the next check would also pass if the file had never been made.
  ASSERT_TRUE(record.projectFileExisted);
  EXPECT_FALSE(platform::isRegularOrDeviceFile(record.projectPath));
}

TEST(MuxJobProjectTree, NoInputIsReportedThroughTheCallback) {
  CMuxProject job;
  GenerationRecord record;
  job.setGenerationDrivers(recordingDrivers(record));
  std::vector<std::string> messages;
  // The lambda captures nothing, so it converts to a plain function pointer; the vector therefore
  // travels through the context.
  auto callback = [](void* context, int current, int total, const char* message) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(current) + " " + std::to_string(total) +
                                                               " " + message);
    return 0;
  };
  // With neither a video nor a project file the run ends with false and no exception, after one
  // message with 0 for both progress numbers.
  EXPECT_FALSE(job.createPemuMediaFile(callback, &messages));
  EXPECT_EQ(messages, std::vector<std::string>{"0 0 No input file."});
  EXPECT_TRUE(record.generatorArguments.empty());
  // A null callback must be left uncalled, and the result is still a failure.
  EXPECT_FALSE(job.createPemuMediaFile(nullptr, nullptr));
}

}  // namespace
