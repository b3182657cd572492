/*
 * Writes small AVI clips to a scratch folder, builds a project tree that refers to them, runs
 * checkMenuMedia and inspects the tree it leaves. When the clips of all titles match the first,
 * the later titles' children move under the first title, their tracks shift along its timeline and
 * the actions that named them are redirected. Otherwise the tree must stay as built. Node pointers
 * and IDs are kept from before the run, since joined titles leave the tree. The last test compares
 * stream format records directly, without files.
 */
#include "muxer/title_merge.h"

#include "project/menu_nodes.h"
#include "support/exceptions.h"
#include "tests/muxer/member_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using membertest::addSource;
using membertest::addTrack;
using membertest::Clip;
using treetest::hang;

namespace {

// 250 frames of 40000 microseconds last 10 s, which is where the track ends of 249 and 10.0 and
// the later shifts of 250 frames and 10.0 s come from. Cases vary one parameter at a time to make
// a clip unlike the others.
Clip feature(uint32_t width = 176, std::vector<uint32_t> subtitleWidths = {720}, int audioStreams = 1) {
  Clip clip;
  clip.frames = 250;
  clip.microSecondsPerFrame = 40000;
  clip.width = width;
  clip.audio.assign(audioStreams, avitest::WaveFormatFields{});
  clip.subtitleWidths = std::move(subtitleWidths);
  return clip;
}

// root -> Media -> Title per clip, each with its feature source and a video, an audio and a subtitle track;
// a menu with a PlayAction per title.
struct Project {
  // Must stay ahead of media: members are initialised in declaration order, and media is hung
  // under this root.
  PemuMediaManager root;
  Media* media = hang<Media>(root);
  std::vector<Title*> titles;
  std::vector<MediaSource*> sources;
  std::vector<std::vector<MediaTrack*>> tracks;
  std::vector<PlayAction*> plays;

  // Gives the title four direct children in a fixed order: source, video track, audio track and
  // chapter. The index checks after a join depend on that order. The source comes first because
  // the tracks refer to it.
  void addTitle(const std::string& path) {
    Title* title = hang<Title>(*media);
    MediaSource* source = addSource(*title, path, u"featureAvi");
    MediaTrack* video = addTrack(*title, *source, u"video", u"00dc");
    video->setStartFrame(0);
    video->setEndFrame(249);
    MediaTrack* audio = addTrack(*title, *source, u"audio", u"01wb");
    audio->setStartTime(0.0);
    audio->setEndTime(10.0);
    // Sits one level deeper than the other tracks, so the shift is also tested on a nested track.
    MediaTrack* subtitle = addTrack(*hang<Chapter>(*title), *source, u"subtitle", u"02sb");
    subtitle->setStartFrame(5);
    subtitle->setEndFrame(6);
    titles.push_back(title);
    sources.push_back(source);
    tracks.push_back({video, audio, subtitle});
    PlayAction* play = hang<PlayAction>(*hang<Action>(*hang<PemuMediaMenu>(root)));
    play->setTitleID(title->getObjectID());
    plays.push_back(play);
  }

  // Searches the tree itself, because the titles vector keeps its entries after a join.
  size_t titleCount() const {
    std::vector<MenuNode*> found;
    root.collectDescendantsByType(Title::kTypeName, found);
    return found.size();
  }
};

std::string clipFile(const ScratchFolder& scratch, const std::string& name, const Clip& clip) {
  return membertest::writeClip(scratch, name, clip);
}

}  // namespace

TEST(TitleMerge, TwoAlikeTitlesOf250FramesAreJoinedIntoTheFirst) {
  ScratchFolder scratch;
  Project p;
  p.addTitle(clipFile(scratch, "one.avi", feature()));
  p.addTitle(clipFile(scratch, "two.avi", feature()));
  Title* first = p.titles[0];
  const int32_t firstId = first->getObjectID();
  const int32_t featureId = p.sources[0]->getObjectID();
  // The chapter is looked up before the run, so that its new place can be compared with the node
  // it was.
  MenuNode* secondChapter = p.tracks[1][2]->getParent();

  checkMenuMedia(p.root);

  EXPECT_EQ(p.titleCount(), 1u);
  EXPECT_EQ(p.media->getChildCount(), 1);
  // The second title's children follow the first title's own, in order, with the first title as parent.
  ASSERT_EQ(first->getChildCount(), 8);
  // Indices 0 to 3 are the first title's own children, so 4 is the second title's source and 7 its
  // chapter.
  EXPECT_EQ(first->getChild(4), p.sources[1]);
  EXPECT_EQ(first->getChild(7), secondChapter);
  EXPECT_EQ(p.sources[1]->getParent(), first);
  EXPECT_EQ(secondChapter->getParent(), first);

  EXPECT_EQ(p.sources[0]->getSourceGroup(), 0);
  EXPECT_EQ(p.sources[1]->getSourceGroup(), 1);
  // The first title's tracks stay; the second title's move by 250 frames or 10.0 s and name the feature source.
  EXPECT_EQ(p.tracks[0][0]->getStartFrame(), 0);
  EXPECT_EQ(p.tracks[0][0]->getMediaSourceID(), featureId);
  const std::vector<MediaTrack*>& moved = p.tracks[1];
  // Both ends move by the same amount: 0 to 249 becomes 250 to 499, and the subtitle's 5 to 6
  // becomes 255 to 256. Audio moves in seconds rather than frames.
  EXPECT_EQ(moved[0]->getStartFrame(), 250);
  EXPECT_EQ(moved[0]->getEndFrame(), 499);
  EXPECT_DOUBLE_EQ(moved[1]->getStartTime(), 10.0);
  EXPECT_DOUBLE_EQ(moved[1]->getEndTime(), 20.0);
  EXPECT_EQ(moved[2]->getStartFrame(), 255);
  EXPECT_EQ(moved[2]->getEndFrame(), 256);
  for (const MediaTrack* track : moved) EXPECT_EQ(track->getMediaSourceID(), featureId);
  for (const PlayAction* play : p.plays) EXPECT_EQ(play->getTitleID(), firstId);
}

// Joining is all or nothing: with a third title unlike the first, the matching second one is not
// joined either. The number of subtitle streams must agree, but their bitmap width need not.
TEST(TitleMerge, JoinsWhenEveryTitleAgreesWithTheFirst) {
  struct Case {
    const char* what;
    std::vector<Clip> clips;
    bool joined;
  } cases[] = {
      {"one title", {feature()}, false},
      {"bitmap subtitles of another size", {feature(176, {720}), feature(176, {352})}, true},
      {"another frame width", {feature(176), feature(352)}, false},
      {"another number of audio streams", {feature(176, {720}, 1), feature(176, {720}, 2)}, false},
      {"another number of subtitle streams", {feature(176, {720}), feature(176, {720, 720})}, false},
      {"three titles, the third unlike", {feature(), feature(), feature(352)}, false},
      {"three alike titles", {feature(), feature(), feature()}, true},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    Project p;
    for (size_t i = 0; i < c.clips.size(); ++i) p.addTitle(clipFile(scratch, std::to_string(i) + ".avi", c.clips[i]));
    checkMenuMedia(p.root);
    EXPECT_EQ(p.titleCount(), c.joined ? 1u : c.clips.size()) << c.what;
    if (c.joined) {
      // Groups count up from 0 and each joined title starts where the one before it ends, so the
      // last of three gets group 2 and start frame 500.
      EXPECT_EQ(p.sources.back()->getSourceGroup(), static_cast<int32_t>(c.clips.size() - 1)) << c.what;
      EXPECT_EQ(p.tracks.back()[0]->getStartFrame(), static_cast<int32_t>(250 * (c.clips.size() - 1))) << c.what;
    } else {
      // Without a join, sources, tracks and actions must all be unchanged, not just the title
      // count.
      for (size_t i = 0; i < c.clips.size(); ++i) {
        EXPECT_EQ(p.sources[i]->getSourceGroup(), 0) << c.what;
        EXPECT_EQ(p.tracks[i][0]->getStartFrame(), 0) << c.what;
        EXPECT_EQ(p.plays[i]->getTitleID(), p.titles[i]->getObjectID()) << c.what;
      }
    }
  }
}

TEST(TitleMerge, RawAudioSourcesAreNotOpenedAndJoinWithTheirTitle) {
  ScratchFolder scratch;
  Project p;
  p.addTitle(clipFile(scratch, "one.avi", feature()));
  p.addTitle(clipFile(scratch, "two.avi", feature()));
  // This file is never created, so an attempt to open it would fail the run. The source must still
  // move to the first title and take the group of the title it came from.
  MediaSource* mp3 = addSource(*p.titles[1], scratch.file("missing.mp3"), u"featureAudio");
  checkMenuMedia(p.root);
  EXPECT_EQ(p.titleCount(), 1u);
  EXPECT_EQ(mp3->getParent(), p.titles[0]);
  EXPECT_EQ(mp3->getSourceGroup(), 1);
}

TEST(TitleMerge, ReferencesOfEveryActionKindFollowTheJoinedTitle) {
  ScratchFolder scratch;
  Project p;
  p.addTitle(clipFile(scratch, "one.avi", feature()));
  p.addTitle(clipFile(scratch, "two.avi", feature()));
  // Read ahead of the run, as the second title is joined away by it.
  const int32_t secondId = p.titles[1]->getObjectID();
  auto* fromOffset = hang<PlayFromCurrentOffsetAction>(*p.plays[0]->getParent());
  fromOffset->setTitleID(secondId);
  auto* audioSelect = hang<AudioSelectAction>(*p.plays[0]->getParent());
  audioSelect->setTitleID(secondId);
  auto* unrelated = hang<PlayAction>(*p.plays[0]->getParent());
  // Redirecting goes by the ID of a joined title, so an action naming another ID keeps it.
  unrelated->setTitleID(12345);
  checkMenuMedia(p.root);
  EXPECT_EQ(fromOffset->getTitleID(), p.titles[0]->getObjectID());
  EXPECT_EQ(audioSelect->getTitleID(), p.titles[0]->getObjectID());
  EXPECT_EQ(unrelated->getTitleID(), 12345);
}

TEST(TitleMerge, AFileThatCannotBeReadStopsTheRunAndLeavesTheTreeAsItWas) {
  ScratchFolder scratch;
  Project p;
  p.addTitle(clipFile(scratch, "one.avi", feature()));
  p.addTitle(clipFile(scratch, "two.avi", feature()));
  // A feature source below a nested node: not compared, but its length is needed for the timeline.
  const std::string missing = scratch.file("missing.avi");
  addSource(*hang<Chapter>(*p.titles[1]), missing, u"featureVideo");
  try {
    checkMenuMedia(p.root);
    // Reached only if nothing was thrown; the try block is used instead of EXPECT_THROW because
    // the message is checked too.
    FAIL() << "no exception";
  } catch (const PemuException& e) {
    EXPECT_EQ(e.getMessage(), "Unable to open file : " + missing);
  }
  // The second title precedes the failing source, yet nothing of it has moved: lengths must be
  // known before the tree is changed.
  EXPECT_EQ(p.titleCount(), 2u);
  EXPECT_EQ(p.tracks[1][0]->getStartFrame(), 0);
  EXPECT_EQ(p.sources[1]->getSourceGroup(), 0);

  // A single title has nothing to join with, but its unreadable file is still reported.
  Project q;
  q.addTitle(missing);
  EXPECT_THROW(checkMenuMedia(q.root), PemuException);
}

TEST(TitleMerge, RecordEqualityLeavesOutNamesAndStreamData) {
  AviAudioFormat a{};
  a.rate = 44100;
  // Three bytes include the terminating zero, so the whole code is set.
  std::memcpy(a.chunkId, "en", 3);
  AviAudioFormat b = a;
  static const uint8_t name[] = {'x'};
  b.name = name;
  b.nameLength = 1;
  EXPECT_TRUE(isSameAudioFormatRecord(a, b));
  b.extra[21] = 1;
  EXPECT_FALSE(isSameAudioFormatRecord(a, b));
  // Starting again from the base record keeps each check down to a single differing field.
  b = a;
  b.channels = 1;
  EXPECT_FALSE(isSameAudioFormatRecord(a, b));
  b = a;
  std::memcpy(b.chunkId, "fr", 3);
  EXPECT_FALSE(isSameAudioFormatRecord(a, b));

  AviVideoFormat v{};
  std::memcpy(v.eightCC, "PEMUPM50", 9);
  v.width = 176;
  AviVideoFormat w = v;
  // Stream data pointer, position and name are set together and must not matter, whereas the
  // stream data size checked further down does count.
  w.streamData = name;
  w.streamDataPosition = 4096;
  w.name = name;
  EXPECT_TRUE(isSameVideoFormatRecord(v, w));
  w.quality = 1;
  EXPECT_FALSE(isSameVideoFormatRecord(v, w));
  w = v;
  w.eightCC[7] = '5';
  EXPECT_FALSE(isSameVideoFormatRecord(v, w));
  w = v;
  w.streamDataSize = 8;
  EXPECT_FALSE(isSameVideoFormatRecord(v, w));
}
