/*
 * Covers what a mux job is set up from: the output name, the checks of input file endings, new
 * tracks, subtitle sources, metadata and the conversion of file names between UTF-8 and UTF-16.
 * CSubtitleTrack::prepareSource either takes the input file itself as the source or converts it
 * into a given folder. A converted file belongs to its track and goes when the track is destroyed;
 * an input file stays. Two tests therefore put their tracks in an inner block and look at the disk
 * after it ends.
 */
#include "avi/avi_reader.h"
#include "muxer/cli/file_extensions.h"
#include "muxer/job/mux_project.h"
#include "muxer/source_location.h"
#include "project/metadata_handle.h"
#include "project/metadata_nodes.h"
#include "tests/muxer/metadata_dump.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string utf8(const std::u16string& text) { return locationForMessage(text); }

TEST(MuxJob, OutputNameGetsThePemuEnding) {
  // The ending is compared without regard to case and appended when absent, even behind another
  // ending. A bare ".pemu" counts as having it, "pemu" without the dot does not, and an empty name
  // stays empty.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"out", u"out.pemu"},
      {u"OUT.PEMU", u"OUT.PEMU"},
      {u"a.b", u"a.b.pemu"},
      {u"film.Pemu", u"film.Pemu"},
      {u".pemu", u".pemu"},
      {u"pemu", u"pemu.pemu"},
      {u"dir/out.avi", u"dir/out.avi.pemu"},
      {u"", u""},
  };
  for (const auto& [name, stored] : cases) {
    CMuxProject job;
    job.setOutputFile(name);
    EXPECT_EQ(job.getOutputFile(), stored) << utf8(name);
  }
}

TEST(MuxJob, InputExtensionTests) {
  struct Case {
    const char16_t* name;
    bool project, video, audio, subtitle;
  };
  // An AVI or PEMU file can serve as video, audio or subtitle input. Among the names that are just
  // a dot and an ending, only ".xml" is accepted. Case does not matter.
  const Case cases[] = {
      {u"x.avi", false, true, true, true},    {u".avi", false, false, false, false},
      {u"X.AVI", false, true, true, true},    {u"x.pemu", false, true, true, true},
      {u".pemu", false, false, false, false}, {u"a.mp3", false, false, true, false},
      {u"a.MP2", false, false, true, false},  {u"a.ac3", false, false, true, false},
      {u"s.srt", false, false, false, true},  {u"s.sub", false, false, false, true},
      {u"s.Quib", false, false, false, true}, {u"s.psub", false, false, false, true},
      {u"s.msub", false, false, false, true}, {u".quib", false, false, false, false},
      {u"p.XML", true, false, false, false},  {u".xml", true, false, false, false},
      {u"xml", false, false, false, false},   {u"clip.mkv", false, false, false, false},
      {u"a.wav", false, false, false, false}, {u"", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isProjectFileExtension(c.name), c.project) << utf8(c.name);
    EXPECT_EQ(isVideoFileExtension(c.name), c.video) << utf8(c.name);
    EXPECT_EQ(isAudioFileExtension(c.name), c.audio) << utf8(c.name);
    EXPECT_EQ(isSubtitleFileExtension(c.name), c.subtitle) << utf8(c.name);
  }
}

TEST(MuxJob, NewTracks) {
  const CAudioTrack input(u"Normal", u"English", u"a.mp3", 0);
  EXPECT_EQ(input.getType(), u"Normal");
  EXPECT_EQ(input.getLanguage(), u"English");
  EXPECT_EQ(input.getFile(), u"a.mp3");
  EXPECT_EQ(input.getName(), u"");
  EXPECT_EQ(input.getSourceTrackID(), u"");
  EXPECT_EQ(input.getBitrate() + input.getSampleRate() + input.getChannels(), 0);
  const CAudioTrack found;
  // The joined text is empty only if every part is.
  EXPECT_EQ(found.getType() + found.getLanguage() + found.getFile(), u"");
  EXPECT_EQ(found.getFlags(), 0u);

  const CSubtitleTrack subtitle(u"Normal", u"English", u"s.srt", 0);
  EXPECT_EQ(subtitle.getFile(), u"s.srt");
  EXPECT_EQ(subtitle.getSource() + subtitle.getName() + subtitle.getSourceTrackID(), u"");
}

TEST(MuxJob, BitmapSubtitleInputsAreTheirOwnSource) {
  ScratchFolder folder;
  for (const char* name : {"s.Quib", "s.PSUB", "s.msub", ".msub", "s.pemu", "s.avi", ".avi"}) {
    const std::string path = folder.file(name);
    // One byte is no valid subtitle or AVI file, so a successful prepareSource shows that the name
    // decides here, not the content.
    std::ofstream(path).put('x');
    {
      // The block destroys the track, so the check behind it would notice a destructor that
      // deletes the input.
      CSubtitleTrack track(u"Normal", u"English", locationFromSystem(path), 0);
      ASSERT_TRUE(track.prepareSource(u"", 720, 480)) << name;
      EXPECT_EQ(track.getSource(), track.getFile()) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(path)) << name << " must never be deleted";
  }
  // The bare endings are names long enough for their test.
  for (const char16_t* name : {u".msub", u".avi"}) {
    // The test creates no file under these names, and prepareSource still takes them as they are.
    // For ".avi" this differs from isSubtitleFileExtension, which refuses the bare ending.
    CSubtitleTrack track(u"Normal", u"English", name, 0);
    ASSERT_TRUE(track.prepareSource(u"", 720, 480));
    EXPECT_EQ(track.getSource(), name);
  }
}

// A Quib subtitle file: one bitmap subtitle stream.
bool isQuibFile(const std::string& path) {
  AviReader* reader = aviin_open(path, 0);
  if (!reader) return false;
  // Starting at 0 makes a count that is never filled in read as no match. Only the total and the
  // subtitle count decide the result.
  int32_t streams = 0, withStreamData = 0, subtitles = 0;
  aviin_get_summary(reader, &streams, &withStreamData);
  aviin_get_kind_count(reader, kChunkKindBitmapSubtitle, &subtitles);
  const bool oneSubtitleStream = streams == 1 && subtitles == 1;
  aviin_close(reader);
  return oneSubtitleStream;
}

TEST(MuxJob, TextSubtitleInputsAreConvertedAndTheConversionGoesWithTheTrack) {
  ScratchFolder inputs;
  // With a folder that holds nothing but conversions, the test can check at the end that it is
  // empty.
  ScratchFolder conversions;
  std::filesystem::create_directories(inputs.file("one"));
  std::filesystem::create_directories(inputs.file("two"));
  const std::string first = inputs.file("one/film.SRT");
  const std::string second = inputs.file("two/film.srt");
  std::filesystem::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_lf.srt", first);
  std::filesystem::copy_file(PEMU_TEST_DATA_DIR "/text/utf8_crlf.srt", second);
  // Declared outside the block because the path is checked after its track is gone.
  std::string firstSource;
  {
    CSubtitleTrack one(u"Normal", u"English", locationFromSystem(first), 0);
    CSubtitleTrack two(u"Normal", u"English", locationFromSystem(second), 0);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(one.prepareSource(locationFromSystem(conversions.path()), 720, 480));
    // The first conversion is still on disk at this point, so the second needs another name in the
    // same folder.
    ASSERT_TRUE(two.prepareSource(locationFromSystem(conversions.path()), 720, 480));
    ::testing::internal::GetCapturedStdout();
    firstSource = locationForMessage(one.getSource());
    const std::string secondSource = locationForMessage(two.getSource());
    // Inputs of one base name from two folders get files of their own, both named after the input.
    EXPECT_NE(firstSource, secondSource);
    for (const std::string& source : {firstSource, secondSource}) {
      EXPECT_EQ(std::filesystem::path(source).parent_path(), conversions.path());
      // rfind with start 0 can match only at the beginning, so this tests for a prefix.
      EXPECT_EQ(std::filesystem::path(source).filename().string().rfind("film", 0), 0u) << source;
      EXPECT_EQ(std::filesystem::path(source).extension(), ".quib");
      EXPECT_TRUE(isQuibFile(source)) << source;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(firstSource)) << "the track deletes the file it converted";
  EXPECT_TRUE(std::filesystem::is_empty(conversions.path()));
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
}

TEST(MuxJob, FailedConversionLeavesNoSource) {
  ScratchFolder conversions;
  CSubtitleTrack track(u"Normal", u"English",
                       locationFromSystem(PEMU_TEST_DATA_DIR "/text/malformed_starts_with_text.srt"), 0);
  ::testing::internal::CaptureStderr();
  // A failure returns false, prints its message to stderr, and leaves the source empty and no
  // partly written file in the folder.
  EXPECT_FALSE(track.prepareSource(locationFromSystem(conversions.path()), 720, 480));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "No subtitles found in " PEMU_TEST_DATA_DIR "/text/malformed_starts_with_text.srt\n");
  EXPECT_EQ(track.getSource(), u"");
  EXPECT_TRUE(std::filesystem::is_empty(conversions.path()));
}

TEST(MuxJob, MetadataNamesTheCreatingTool) {
  CMuxProject job;
  job.setTitle(u"Film");
  EXPECT_EQ(job.getTitle(), u"Film");
  job.setCertificationLevel(u"HT");
  // releaseMetaData returns a raw pointer that the caller now owns; the unique_ptr deletes it at
  // the end of the test.
  std::unique_ptr<MetaData> metaData(job.metadata().releaseMetaData());
  ASSERT_NE(metaData, nullptr);
  // The creator tool line comes first although the test never sets it, and the title carries the
  // language "en" without being given one.
  EXPECT_EQ(describeMetadata(*metaData), "CreatorToolMetaData Vorn\nTitleMetaData en Film\nCertLevelMetaData HT\n");
}

TEST(MuxJob, NamesAreUtf8OnTheSystemSide) {
  EXPECT_EQ(locationFromSystem("clip.avi"), u"clip.avi");
  // C3 A9 decodes to U+00E9 and E6 98 A0 to U+6620; the next check goes the other way. A lone E9
  // would need two more bytes to be UTF-8, so further down it becomes U+00E9 by its own value.
  EXPECT_EQ(locationFromSystem("fr\xC3\xA9re/\xE6\x98\xA0.avi"), u"fr\u00E9re/\u6620.avi");
  EXPECT_EQ(locationForMessage(u"fr\u00E9re/\u6620.avi"), "fr\xC3\xA9re/\xE6\x98\xA0.avi");
  // Bytes that are not UTF-8 are taken one by one.
  EXPECT_EQ(locationFromSystem("caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(locationFromSystem(""), u"");
}

}  // namespace
