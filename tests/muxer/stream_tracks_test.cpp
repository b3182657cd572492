/*
 * Builds small AVI files in a scratch folder, points a MediaSource at each and checks the
 * TrackSets that come back, one set per requested time. A source gets its location and, for most
 * tests, a media type before the call; a feature type makes the video start at a key frame looked
 * up in the file's index, while a menu type starts at frame 0. Ids, frame ranges and times are
 * then compared with numbers worked out from the clip at 40 ms per frame. Failures reach the tests
 * as PemuException, whose message is compared in full, file path included.
 */
#include "muxer/stream_tracks.h"

#include "support/exceptions.h"
#include "tests/common/allocation_watch.h"
#include "tests/common/damaged_avi.h"
#include "tests/muxer/member_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using membertest::Clip;

namespace {

// Lists the ids by kind, not by stream number, so a video that is stream 2 still comes first. A
// set without a video adds no placeholder, which makes the list shorter and the comparison fail.
std::vector<std::u16string> trackIds(const TrackSet& set) {
  std::vector<std::u16string> ids;
  if (set.videoTrack) ids.push_back(set.videoTrack->getTrackID());
  for (const auto& track : set.audioTracks) ids.push_back(track->getTrackID());
  for (const auto& track : set.subtitleTracks) ids.push_back(track->getTrackID());
  return ids;
}

// Turns the outcome of a call into one string, so that failing and succeeding calls can both be
// checked with EXPECT_EQ. The tracks are thrown away, and an exception of another type passes
// through and fails the test.
std::string messageOf(const MediaSource& source, const std::vector<double>& times) {
  try {
    addMenuMediaTracks(source, times);
  } catch (const PemuException& e) {
    return e.getMessage();
  }
  return "no exception";
}

}  // namespace

// Text streams take no number. In the first case the audio is the third stream of the file but
// gets 01wb, because the text stream between it and the video is not counted. In the third case
// the audio is 00, the bitmap subtitle 01 and the video 02.
TEST(AviStreamTracks, NumbersVideoAudioAndBitmapSubtitleStreamsAcrossTheFileSkippingOthers) {
  using avitest::StreamLayout;
  struct Case {
    std::vector<StreamLayout> streams;
    std::vector<std::u16string> ids;  // video first, then audio, then subtitles
  } cases[] = {
      {{avitest::videoStream(), avitest::textStream("Subtitle"), avitest::audioStream()}, {u"00dc", u"01wb"}},
      {{avitest::videoStream(), avitest::audioStream(), avitest::audioStream(), avitest::bitmapSubtitleStream()},
       {u"00dc", u"01wb", u"02wb", u"03sb"}},
      {{avitest::audioStream(), avitest::textStream("Chapter"), avitest::bitmapSubtitleStream(),
        avitest::videoStream()},
       {u"02dc", u"00wb", u"01sb"}},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    avitest::AviLayout layout;
    layout.streams = c.streams;
    // The same lone chunk serves every case, even the third, where stream 00 is audio: the ids
    // follow from the stream list, and the menu type set below does not search the index.
    layout.chunks = {{"00dc", {1, 2}, 0x10}};
    const std::string path = scratch.file("streams.avi");
    ASSERT_TRUE(avitest::writeFile(path, avitest::buildAvi(layout)));
    MediaSource source;
    source.setLocation(membertest::wide(path));
    source.setMediaType(u"menuAvi");
    const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0});
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(trackIds(sets[0]), c.ids);
  }
}

// The last frame is counted from 0 and is part of the range, so an end frame of 14 means 15
// frames.
TEST(AviStreamTracks, IdsOfAMuxedFileWithThreeAudioStreams) {
  MediaSource source;
  source.setLocation(membertest::wide(PEMU_TEST_DATA_DIR "/avi/multi_audio_named.avi"));
  source.setMediaType(u"featureAvi");
  const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0});
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(trackIds(sets[0]), (std::vector<std::u16string>{u"00dc", u"01wb", u"02wb", u"03wb"}));
  EXPECT_EQ(sets[0].videoTrack->getEndFrame(), 14);
}

TEST(AviStreamTracks, MenuVideoAtTimeZeroSpansTheWholeFile) {
  ScratchFolder scratch;
  Clip clip;
  clip.frames = 30;
  clip.keyFrames = {7};  // a menu video starts at its first frame whatever the key frames
  clip.audio = {avitest::WaveFormatFields{}};
  clip.subtitleWidths = {720};
  MediaSource source;
  source.setLocation(membertest::wide(membertest::writeClip(scratch, "menu.avi", clip)));
  source.setMediaType(u"menuAvi");

  const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0});
  ASSERT_EQ(sets.size(), 1u);
  const TrackSet& set = sets[0];
  ASSERT_TRUE(set.videoTrack);
  EXPECT_EQ(set.videoTrack->getTrackID(), u"00dc");
  EXPECT_EQ(set.videoTrack->getType(), u"video");
  // Tracks refer to their source by its object id, which is how a set can mix tracks of several
  // files.
  EXPECT_EQ(set.videoTrack->getMediaSourceID(), source.getObjectID());
  EXPECT_EQ(set.videoTrack->getStartFrame(), 0);
  EXPECT_EQ(set.videoTrack->getEndFrame(), 29);
  EXPECT_EQ(set.videoTrack->getParent(), nullptr);
  ASSERT_EQ(set.audioTracks.size(), 1u);
  EXPECT_EQ(set.audioTracks[0]->getTrackID(), u"01wb");
  EXPECT_EQ(set.audioTracks[0]->getType(), u"audio");
  EXPECT_DOUBLE_EQ(set.audioTracks[0]->getStartTime(), 0.0);
  EXPECT_DOUBLE_EQ(set.audioTracks[0]->getEndTime(), 1.2);  // 30 frames of 40 ms
  ASSERT_EQ(set.subtitleTracks.size(), 1u);
  EXPECT_EQ(set.subtitleTracks[0]->getTrackID(), u"02sb");
  EXPECT_EQ(set.subtitleTracks[0]->getType(), u"subtitle");
  // Subtitle tracks count by point in time, not by video frame: the first requested time gets 0 to
  // 1, the second 1 to 2.
  EXPECT_EQ(set.subtitleTracks[0]->getStartFrame(), 0);
  EXPECT_EQ(set.subtitleTracks[0]->getEndFrame(), 1);
}

// The time is first turned into a frame, and a feature video then moves forward to the next key
// frame, never back: at 10 s the search starts at frame 250, passes over key frame 100 and stops
// at 255. Both feature types behave this way, and the first two cases show the same clip giving 5
// or 0 by media type alone.
TEST(AviStreamTracks, AFeatureVideoStartsAtTheFirstKeyFrameAtOrAfterTheTime) {
  struct Case {
    std::u16string mediaType;
    std::vector<uint32_t> keyFrames;
    double time;
    int32_t startFrame;
  } cases[] = {
      {u"featureAvi", {5, 60}, 0.0, 5},
      {u"menuAvi", {5, 60}, 0.0, 0},
      {u"featureVideo", {0, 100, 255, 280}, 10.0, 255},  // 10 s at 40 ms per frame is frame 250
      {u"featureAvi", {250}, 10.0, 250},
      {u"featureAvi", {0, 100}, 10.0, 250},  // no key frame after it: the frame at the time stays
      {u"featureAvi", {0}, 0.03, 0},         // cut toward zero
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    Clip clip;
    clip.frames = 300;
    clip.keyFrames = c.keyFrames;
    MediaSource source;
    source.setLocation(membertest::wide(membertest::writeClip(scratch, "clip.avi", clip)));
    source.setMediaType(c.mediaType);
    const std::vector<TrackSet> sets = addMenuMediaTracks(source, {c.time});
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_TRUE(sets[0].videoTrack);
    EXPECT_EQ(sets[0].videoTrack->getStartFrame(), c.startFrame) << c.time;
    // The requested time moves only the start; the end stays the last of the 300 frames.
    EXPECT_EQ(sets[0].videoTrack->getEndFrame(), 299);
  }
}

// The clip lasts 400 x 0.04 s = 16 s, and 10 s is frame 250, so the second video starts at key
// frame 262. The audio keeps the exact requested time of 10.0 rather than following the video to
// 262 x 0.04 = 10.48 s.
TEST(AviStreamTracks, OneSetPerPointInTime) {
  ScratchFolder scratch;
  Clip clip;
  clip.frames = 400;
  clip.keyFrames = {0, 240, 262};
  clip.audio = {avitest::WaveFormatFields{}};
  clip.subtitleWidths = {720};
  MediaSource source;
  source.setLocation(membertest::wide(membertest::writeClip(scratch, "two.avi", clip)));
  source.setMediaType(u"featureAvi");

  const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0, 10.0});
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].videoTrack->getStartFrame(), 0);
  EXPECT_EQ(sets[1].videoTrack->getStartFrame(), 262);
  EXPECT_DOUBLE_EQ(sets[1].audioTracks[0]->getStartTime(), 10.0);
  EXPECT_DOUBLE_EQ(sets[1].audioTracks[0]->getEndTime(), 16.0);
  EXPECT_EQ(sets[1].subtitleTracks[0]->getStartFrame(), 1);
  EXPECT_EQ(sets[1].subtitleTracks[0]->getEndFrame(), 2);
  // No times give no sets, and a readable file makes this a normal result rather than an error.
  EXPECT_TRUE(addMenuMediaTracks(source, {}).empty());
}

TEST(AviStreamTracks, SeveralSourcesFillTheSameSets) {
  ScratchFolder scratch;
  Clip first;
  first.frames = 10;
  first.audio = {avitest::WaveFormatFields{}};
  Clip second;
  second.frames = 20;
  MediaSource a, b;
  a.setLocation(membertest::wide(membertest::writeClip(scratch, "a.avi", first)));
  b.setLocation(membertest::wide(membertest::writeClip(scratch, "b.avi", second)));
  const std::vector<TrackSet> sets = addAviStreamTracks({&a, &b}, {0.0});
  ASSERT_EQ(sets.size(), 1u);
  // A set has room for one video, so the later source's video takes the place of the earlier one.
  // Audio tracks are collected in a list, and the one from the first source stays although the
  // second has none.
  EXPECT_EQ(sets[0].videoTrack->getMediaSourceID(), b.getObjectID());
  EXPECT_EQ(sets[0].videoTrack->getEndFrame(), 19);
  ASSERT_EQ(sets[0].audioTracks.size(), 1u);
  EXPECT_EQ(sets[0].audioTracks[0]->getMediaSourceID(), a.getObjectID());
}

TEST(AviStreamTracks, UnreadableFilesAndIndexesThatEndTooSoonThrow) {
  ScratchFolder scratch;
  const std::string missing = scratch.file("missing.avi");
  MediaSource source;
  source.setMediaType(u"featureAvi");
  source.setLocation(membertest::wide(missing));
  EXPECT_EQ(messageOf(source, {0.0}), "Unable to open file : " + missing);
  // The file is opened even when no time is asked for, so an empty list still reports a missing
  // file.
  EXPECT_EQ(messageOf(source, {}), "Unable to open file : " + missing);

  const std::string notAvi = scratch.file("text.avi");
  ASSERT_TRUE(avitest::writeFile(notAvi, avitest::bytesOf("not a RIFF file at all")));
  source.setLocation(membertest::wide(notAvi));
  EXPECT_EQ(messageOf(source, {0.0}), "Unable to open file : " + notAvi);

  // The stream claims more frames than the index lists, and none of the listed ones is a key frame.
  Clip clip;
  clip.frames = 20;
  clip.keyFrames = {};
  avitest::AviLayout layout = membertest::clipLayout(clip);
  // The search from frame 0 runs through all 20 index entries without a key frame and ends short
  // of the 40 frames the header claims, which is an error. When the index covers the whole stream,
  // as in the earlier case with key frames 0 and 100, the same fruitless search keeps the frame at
  // the time.
  layout.streams[0].header.length = 40;
  const std::string shortIndex = scratch.file("short_index.avi");
  ASSERT_TRUE(avitest::writeFile(shortIndex, avitest::buildAvi(layout)));
  source.setLocation(membertest::wide(shortIndex));
  EXPECT_EQ(messageOf(source, {0.0}), "Unable to find video chunks in file : " + shortIndex);
  source.setMediaType(u"menuAvi");  // a menu video needs no index
  EXPECT_EQ(messageOf(source, {0.0}), "no exception");
}

TEST(AviStreamTracks, AFileWithOpenDmlIndexesOnlyIsReadThroughThem) {
  ScratchFolder scratch;
  Clip clip;
  clip.frames = 300;
  clip.keyFrames = {0, 120, 262};
  const std::string path = scratch.file("opendml.avi");
  ASSERT_TRUE(avitest::writeFile(path, membertest::openDmlOnlyClip(clip, 200)));
  MediaSource source;
  source.setMediaType(u"featureAvi");
  source.setLocation(membertest::wide(path));
  // 4 s is frame 100 and moves on to key frame 120; 10 s is frame 250 and moves on to 262. The two
  // searches therefore end in different parts of the file.
  const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0, 4.0, 10.0});
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].videoTrack->getStartFrame(), 0);
  EXPECT_EQ(sets[1].videoTrack->getStartFrame(), 120);
  EXPECT_EQ(sets[2].videoTrack->getStartFrame(), 262);  // a key frame in the file's second RIFF part
  EXPECT_EQ(sets[2].videoTrack->getEndFrame(), 299);

  // A super index whose second entry points past the end of the file ends the walk with the first part.
  avitest::Bytes damaged = membertest::openDmlOnlyClip(clip, 200);
  const avitest::Bytes indx = avitest::bytesOf("indx");
  // Finds the first super index and steps to its second entry: 8 bytes of chunk id and size, 24
  // bytes of index header and 16 bytes for the first entry. An entry begins with its 64-bit file
  // offset.
  const size_t entry =
      std::search(damaged.begin(), damaged.end(), indx.begin(), indx.end()) - damaged.begin() + 8 + 24 + 16;
  // The offset is little-endian, so its fourth byte set to 0x7F makes it at least 0x7F000000,
  // about 2.1 billion and far past the end of this small file.
  damaged[entry + 3] = 0x7F;
  ASSERT_TRUE(avitest::writeFile(path, damaged));
  // Key frame 120 is found before the damaged entry matters, while the search from frame 250 needs
  // the part that can no longer be reached.
  EXPECT_EQ(addMenuMediaTracks(source, {4.0})[0].videoTrack->getStartFrame(), 120);
  EXPECT_EQ(messageOf(source, {10.0}), "Unable to find video chunks in file : " + path);
}

TEST(AviStreamTracks, AFileWithoutAnyIndexHasNoVideoChunksToFind) {
  ScratchFolder scratch;
  Clip clip;
  clip.frames = 20;
  clip.withIdx1 = false;
  const std::string path = membertest::writeClip(scratch, "no_index.avi", clip);
  MediaSource source;
  source.setMediaType(u"featureAvi");
  source.setLocation(membertest::wide(path));
  EXPECT_EQ(messageOf(source, {0.0}), "Unable to find video chunks in file : " + path);
}

// The reader of stream tracks takes only the headers and the idx1 key flags: damaged chunk sizes leave its tracks as
// they are, with nothing sized by them, and a stream length beyond a track's signed frame numbers is refused.
TEST(AviStreamTracks, DamagedSizesAndCountsAreTakenInRange) {
  // The frames start at -1, which no real track has, so a read that produced no video cannot pass
  // for one starting at frame 0.
  struct Read {
    std::vector<std::u16string> ids;
    int32_t startFrame = -1, endFrame = -1;
    std::string failure;
    size_t largestAllocation = 0;
  };
  const auto read = [](const std::string& path) {
    MediaSource source;
    source.setLocation(membertest::wide(path));
    source.setMediaType(u"featureAvi");
    Read result;
    // Watching starts once the source is set up, so building the path is not counted and the
    // figure covers the reading itself.
    AllocationWatch watch;
    try {
      const std::vector<TrackSet> sets = addMenuMediaTracks(source, {0.0});
      if (sets.size() == 1 && sets[0].videoTrack) {
        result.ids = trackIds(sets[0]);
        result.startFrame = sets[0].videoTrack->getStartFrame();
        result.endFrame = sets[0].videoTrack->getEndFrame();
      }
    } catch (const PemuException& e) {
      result.failure = e.getMessage();
    }
    result.largestAllocation = watch.largest();
    return result;
  };
  ScratchFolder scratch;
  const avitest::Bytes clean = avitest::readFile(PEMU_TEST_DATA_DIR "/avi/video_only.avi");
  const std::vector<avitest::AviDamage> cases = avitest::standardAviDamage(clean);
  // With an empty list the loop below would check nothing and still pass.
  ASSERT_FALSE(cases.empty());
  const std::string intact = scratch.file("clean.avi");
  ASSERT_TRUE(avitest::writeFile(intact, clean));
  const Read reference = read(intact);
  ASSERT_EQ(reference.failure, "");
  ASSERT_EQ(reference.ids, std::vector<std::u16string>{u"00dc"});
  ASSERT_EQ(reference.endFrame, 29);

  const std::string path = scratch.file("damaged.avi");
  for (const avitest::AviDamage& damage : cases) {
    SCOPED_TRACE(damage.what);
    ASSERT_TRUE(avitest::writeFile(path, avitest::withDamage(clean, damage)));
    const Read damaged = read(path);
    // A buffer sized from a damaged field could reach gigabytes. The limit is the file's own size
    // or the largest block the intact read needed, whichever is greater.
    EXPECT_LE(damaged.largestAllocation, std::max(clean.size(), reference.largestAllocation));
    // 2^31 is 2147483648, one more than the largest int32_t, 2147483647. This is the one damage
    // that must stop the read; the others must give the same tracks as the intact file.
    if (damage.what == "stream length 2^31") {
      EXPECT_EQ(damaged.failure, "Damaged stream header of stream 0 (a length of 2147483648 frames) in file : " + path);
      continue;
    }
    EXPECT_EQ(damaged.failure, "");
    EXPECT_EQ(damaged.ids, reference.ids);
    EXPECT_EQ(damaged.startFrame, reference.startFrame);
    EXPECT_EQ(damaged.endFrame, reference.endFrame);
  }
}
