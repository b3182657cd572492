// The video probe against the stand-ins for the checker library.

#include "muxer/job/mux_project.h"
#include "muxer/source_location.h"
#include "project/metadata_handle.h"
#include "project/metadata_nodes.h"
#include "tests/common/avi_records_builder.h"
#include "tests/muxer/metadata_dump.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests compare a probe's whole standard error with this text for equality, so the closing
// blank line counts. Unlike kPemuWarning it also lists multiple B-frames and ends with a further
// sentence, which lets a test tell which of the two was chosen.
const char kXvidWarning[] =
    "WARNING: Files encoded with, GMC, Qpel, MPEG Quantization, Multiple B-frames or files that exceed the VBV "
    "limitations will not playback properly on Pemu Certified hardware devices.  Make sure you select the proper "
    "Pemu profile within the XviD codec during encoding to ensure proper playback and interoperability on "
    "hardware.  Files with these features may not be written or playback properly.\n\n";
const char kPemuWarning[] =
    "WARNING: Files encoded with, GMC, Qpel, MPEG Quantization or files that exceed the VBV limitations will not "
    "playback properly on Pemu Certified hardware devices.  Make sure you select the proper Pemu profile within "
    "the Pemu codec during encoding to ensure proper playback and interoperability on hardware.\n\n";

// Gives the UTF-16 form that probeVideoFile takes; locationForMessage turns it back into bytes
// where a test compares plain strings.
std::u16string fixture(const char* name) { return locationFromSystem(std::string(PEMU_TEST_DATA_DIR "/avi/") + name); }

// Collects what a probe reports. The function is static so that it fits a plain callback pointer;
// the object itself travels as the context, and must therefore outlive the probe. Each report
// becomes one string, such as "0 0 vettle.dll not found".
struct ProbeMessages {
  std::vector<std::string> messages;
  static int record(void* context, int current, int total, const char* message) {
    // A null message gets a visible placeholder, since a std::string must not be built from a null
    // pointer.
    static_cast<ProbeMessages*>(context)->messages.push_back(std::to_string(current) + " " + std::to_string(total) +
                                                             " " + (message ? message : "(none)"));
    return 0;
  }
};

class VideoProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("PEMU_TEST_CHECKER_PROFILE");
    ::unsetenv("PEMU_TEST_CHECKER_COUNTS");
  }
  // Clears the knobs a test has set, which would otherwise stay in the process for whatever test
  // runs next.
  void TearDown() override { SetUp(); }

  // Probes with the named stand-in and gives what the probe printed on standard error.
  std::string probe(const char* checker, const std::u16string& video, bool expected = true) {
    job_.setCheckerLibraryFolder(std::string(PEMU_VETTLE_DOUBLES_DIR "/") + checker);
    ::testing::internal::CaptureStderr();
    const bool probed = job_.probeVideoFile(video, nullptr, nullptr);
    std::string err = ::testing::internal::GetCapturedStderr();
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function giving a string cannot do.
    EXPECT_EQ(probed, expected);
    return err;
  }
  std::string metadata() {
    // The handle gives up the tree here and the fixture owns it from then on; a further call
    // deletes the tree taken before. A null tree is described as an empty string.
    metaData_.reset(job_.metadata().releaseMetaData());
    return metaData_ ? describeMetadata(*metaData_) : "";
  }
  // A flat copy of the fields under test, with the texts as bytes, so that whole track lists
  // compare with one EXPECT_EQ.
  struct Track {
    std::string file, name, sourceTrackID;
    uint32_t streamIndex;
    int32_t bitrate, sampleRate, channels;
    bool operator==(const Track&) const = default;
  };
  std::vector<Track> audioTracks() const {
    std::vector<Track> tracks;
    for (const auto& t : job_.getAudioTracks()) {
      tracks.push_back({locationForMessage(t->getFile()), locationForMessage(t->getName()),
                        locationForMessage(t->getSourceTrackID()), t->getStreamIndex(), t->getBitrate(),
                        t->getSampleRate(), t->getChannels()});
    }
    return tracks;
  }
  std::vector<Track> subtitleTracks() const {
    std::vector<Track> tracks;
    for (const auto& t : job_.getSubtitleTracks()) {
      // Subtitle rows set bitrate, sample rate and channels to 0, so expected rows must end in
      // three zeros.
      tracks.push_back({locationForMessage(t->getFile()), locationForMessage(t->getName()),
                        locationForMessage(t->getSourceTrackID()), t->getStreamIndex(), 0, 0, 0});
    }
    return tracks;
  }

  // Members are destroyed in reverse order of declaration, so this one must stay above job_ to
  // outlive it.
  std::unique_ptr<MetaData> metaData_;  // destroyed after the job's handle has let it go
  CMuxProject job_;
};

TEST_F(VideoProbe, CertifiedVideoWithNamedAudioStreams) {
  ::setenv("PEMU_TEST_CHECKER_PROFILE", "3", 1);
  const std::u16string video = fixture("multi_audio_named.avi");
  EXPECT_EQ(probe("reading", video), "");
  EXPECT_EQ(job_.getVideoFile(), video);
  EXPECT_EQ(job_.getVideoFourCC(), u"00dc");
  EXPECT_EQ(job_.getVideoBitrate(), 169u);
  const std::string file = locationForMessage(video);
  // The second name is split into two literals because a hex escape takes in every hex digit that
  // follows: the "a" of "ais" would become part of it. The stream index counts audio tracks from
  // 0, while the chunk id counts all streams, so index 0 goes with "01wb" after the video's stream
  // 0.
  const std::vector<Track> expected = {
      {file, "English", "01wb", 0, 128000, 44100, 2},
      {file,
       "Fran\xC3\xA7"
       "ais (commentaire)",
       "02wb", 1, 192000, 48000, 2},
      // A name of 55 bytes reaches the muxer cut to 32.
      {file, "Director's commentary with the c", "03wb", 2, 192000, 48000, 2},
  };
  EXPECT_EQ(audioTracks(), expected);
  EXPECT_TRUE(subtitleTracks().empty());
  EXPECT_EQ(metadata(),
            "CreatorToolMetaData Vorn\n"
            "TitleMetaData en multi_audio_named.avi\n"
            "CertLevelMetaData HD\n"
            "RuntimeMetaData [00dc] 1\n"
            "VideoResolutionMetaData [00dc] 176x144\n"
            "FrameRateMetaData [00dc] 15/1\n");
}

TEST_F(VideoProbe, LevelFollowsTheProfile) {
  // Profiles 0 to 3 each have a level of their own; a number above them and the -1 of "no profile
  // met" both give "XX", the one level that comes with the warning.
  const std::pair<const char*, const char*> cases[] = {{"0", "HH"}, {"1", "PT"}, {"2", "HT"},
                                                       {"3", "HD"}, {"4", "XX"}, {"-1", "XX"}};
  for (const auto& [profile, level] : cases) {
    ::setenv("PEMU_TEST_CHECKER_PROFILE", profile, 1);
    CMuxProject job;
    job.setCheckerLibraryFolder(PEMU_VETTLE_DOUBLES_DIR "/reading");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(job.probeVideoFile(fixture("video_only.avi"), nullptr, nullptr));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string(level) == "XX" ? kPemuWarning : "") << profile;
    std::unique_ptr<MetaData> metaData(job.metadata().releaseMetaData());
    // The line break in the searched text makes the level match to its end, not merely as the
    // start of a longer word.
    EXPECT_NE(describeMetadata(*metaData).find(std::string("CertLevelMetaData ") + level + "\n"), std::string::npos)
        << profile;
  }
}

TEST_F(VideoProbe, WarningTextFollowsTheCodec) {
  ScratchFolder folder;
  // The same video with its handler code in lower case.
  const std::string lowered = folder.file("lowered.avi");
  std::ifstream in(PEMU_TEST_DATA_DIR "/avi/class0_xvid_xvid.avi", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In an AVI stream header the handler code directly follows the type "vids", so this finds the
  // handler and not the compression code. Swapping four bytes for four leaves the sizes and
  // offsets in the file valid.
  const size_t handler = bytes.find("vidsXVID");
  // Without this stop, npos + 4 would wrap round to 3 and the replacement would overwrite the
  // start of the file.
  ASSERT_NE(handler, std::string::npos);
  bytes.replace(handler + 4, 4, "xvid");
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // probed.
  std::ofstream(lowered, std::ios::binary) << bytes;

  const std::pair<std::u16string, const char*> cases[] = {
      {fixture("class0_xvid_xvid.avi"), kXvidWarning},  // handler and compression XVID
      {locationFromSystem(lowered), kXvidWarning},      // handler xvid
      {fixture("class6_mp4v_xvid.avi"), kXvidWarning},  // compression XVID only
      {fixture("video_only.avi"), kPemuWarning},        // PEMU / PM50
  };
  for (const auto& [video, warning] : cases) {
    CMuxProject job;
    job.setCheckerLibraryFolder(PEMU_VETTLE_DOUBLES_DIR "/reading");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(job.probeVideoFile(video, nullptr, nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning) << locationForMessage(video);
  }
}

TEST_F(VideoProbe, FailedCheckTakesNothingFromTheRecord) {
  // The failing stand-in writes track counts and then reports failure.
  EXPECT_EQ(probe("failing", fixture("multi_audio_named.avi")), kPemuWarning);
  EXPECT_TRUE(audioTracks().empty());
  EXPECT_TRUE(subtitleTracks().empty());
  EXPECT_EQ(job_.getVideoFile(), fixture("multi_audio_named.avi"));
  // The same entries appear as after a good check, but with empty track ids, zero values and level
  // "XX".
  EXPECT_EQ(metadata(),
            "CreatorToolMetaData Vorn\n"
            "TitleMetaData en multi_audio_named.avi\n"
            "CertLevelMetaData XX\n"
            "RuntimeMetaData [] 0\n"
            "VideoResolutionMetaData [] 0x0\n"
            "FrameRateMetaData [] 0/0\n");
}

TEST_F(VideoProbe, NamesBeyondLatin1ReachTheChecker) {
  ScratchFolder folder;
  const std::string path = folder.file("vid\xC3\xA9o \xE6\x98\xA0\xE7\x94\xBB.avi");
  std::filesystem::copy_file(PEMU_TEST_DATA_DIR "/avi/audio_mp3_cbr.avi", path);
  const std::u16string video = locationFromSystem(path);
  probe("reading", video);
  EXPECT_EQ(job_.getTitle(), u"vid\u00E9o \u6620\u753B.avi");
  ASSERT_EQ(audioTracks().size(), 1u);
  EXPECT_EQ(audioTracks()[0].file, path);
  EXPECT_NE(metadata().find("VideoResolutionMetaData [00dc] 176x144\n"), std::string::npos);
}

TEST_F(VideoProbe, StreamsOfTheVideoInStreamOrder) {
  // Video, an unnamed audio stream, a text subtitle stream (not reported), a bitmap subtitle stream, a named audio
  // stream, a second bitmap subtitle stream and an audio stream with a long name.
  avitest::AviLayout layout;
  layout.streams.push_back(avitest::videoStream("PEMU", "PM50", 176, 144, 2));
  layout.streams.push_back(avitest::audioStream());
  layout.streams.push_back(avitest::textStream("Subtitle"));
  layout.streams.push_back(avitest::bitmapSubtitleStream());
  layout.streams.push_back(avitest::audioStream());
  // The name carries its closing NUL, so its stored length is 11 for 10 letters; the track name
  // must come out without it.
  layout.streams.back().name = avitest::bytesOf(std::string("Commentary") + '\0');
  layout.streams.push_back(avitest::bitmapSubtitleStream());
  // A name whose 32-byte cut splits its "\u00e9" (two bytes in UTF-8): the split character is left out.
  layout.streams.push_back(avitest::audioStream());
  layout.streams.back().name = avitest::bytesOf(std::string(31, 'x') + "\xC3\xA9t\xC3\xA9");
  // The digits in each id are the stream's position in the order added above. The text subtitles
  // are stream 2 and get no chunk.
  for (const char* id : {"00dc", "01wb", "03sb", "04wb", "00dc", "05sb", "06wb"}) {
    layout.chunks.push_back({id, avitest::bytesOf("data"), 0x10});
  }
  ScratchFolder folder;
  const std::string path = folder.file("streams.avi");
  ASSERT_TRUE(avitest::writeFile(path, avitest::buildAvi(layout)));

  ::setenv("PEMU_TEST_CHECKER_PROFILE", "3", 1);
  EXPECT_EQ(probe("reading", locationFromSystem(path)), "");
  // The ids keep their gaps (01, 04, 06) while the index runs 0, 1, 2. A missing name is made from
  // the index plus one.
  const std::vector<Track> audio = {{path, "Audio Track 1", "01wb", 0, 128000, 44100, 2},
                                    {path, "Commentary", "04wb", 1, 128000, 44100, 2},
                                    {path, std::string(31, 'x'), "06wb", 2, 128000, 44100, 2}};
  EXPECT_EQ(audioTracks(), audio);
  // Bitmap subtitle streams carry no name the muxer is told of.
  const std::vector<Track> subtitles = {{path, "Subtitle Track 1", "03sb", 0, 0, 0, 0},
                                        {path, "Subtitle Track 2", "05sb", 1, 0, 0, 0}};
  EXPECT_EQ(subtitleTracks(), subtitles);
}

TEST_F(VideoProbe, CountsAreClampedToEight) {
  ::setenv("PEMU_TEST_CHECKER_COUNTS", "200,-3", 1);
  EXPECT_EQ(probe("reading", fixture("nine_audio.avi")), kPemuWarning);
  const std::vector<Track> tracks = audioTracks();
  ASSERT_EQ(tracks.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    // These names come from the video itself; a made-up one would read "Audio Track 1".
    EXPECT_EQ(tracks[i].name, "Track " + std::to_string(i + 1));
    EXPECT_EQ(tracks[i].sourceTrackID, "0" + std::to_string(i + 1) + "wb");
    EXPECT_EQ(tracks[i].streamIndex, i);
  }
  EXPECT_TRUE(subtitleTracks().empty());
}

TEST_F(VideoProbe, UnnamedStreamsGetNumberedNames) {
  EXPECT_EQ(probe("reading", fixture("audio_mp3_cbr.avi")), kPemuWarning);
  const std::string file = locationForMessage(fixture("audio_mp3_cbr.avi"));
  const std::vector<Track> expected = {{file, "Audio Track 1", "01wb", 0, 128000, 44100, 2}};
  EXPECT_EQ(audioTracks(), expected);
}

TEST_F(VideoProbe, MissingLibraryOrEntry) {
  ScratchFolder empty;
  const std::pair<std::string, const char*> cases[] = {
      {empty.path(), "0 0 vettle.dll not found"},
      {PEMU_VETTLE_DOUBLES_DIR "/entryless", "0 0 dll function not found"},
  };
  for (const auto& [folder, message] : cases) {
    CMuxProject job;
    job.setCheckerLibraryFolder(folder);
    ProbeMessages reported;
    // The path need not exist, because the single message expected is about the library and not
    // about the video.
    EXPECT_FALSE(job.probeVideoFile(u"/videos/clip.avi", ProbeMessages::record, &reported));
    EXPECT_EQ(reported.messages, std::vector<std::string>{message});
    // The title is recorded before the library is looked for.
    EXPECT_EQ(job.getTitle(), u"clip.avi");
    // The video's name is not kept here, unlike after a check that ran and failed.
    EXPECT_EQ(job.getVideoFile(), u"");

    // Without a callback nothing is reported at all.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(job.probeVideoFile(u"clip.avi", nullptr, nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }
}

TEST_F(VideoProbe, TitleIsTheFileName) {
  ScratchFolder empty;
  // Both kinds of slash separate folders, and a path that ends in one gives an empty title.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/videos/film/clip.avi", u"clip.avi"},
      {u"clip.avi", u"clip.avi"},
      {u"C:\\videos\\clip.pemu", u"clip.pemu"},
      {u"videos/", u""},
      {u"/v\u00E9/\u6620\u753B.avi", u"\u6620\u753B.avi"},
  };
  for (const auto& [video, title] : cases) {
    CMuxProject job;
    // With no library in the folder each probe fails, which is enough here because the title is
    // set before that.
    job.setCheckerLibraryFolder(empty.path());
    EXPECT_FALSE(job.probeVideoFile(video, nullptr, nullptr));
    EXPECT_EQ(job.getTitle(), title) << locationForMessage(video);
  }
}

}  // namespace
