/*
 * Checks how source files are described and compared before they are joined into titles. A name
 * test decides whether a file is read as AVI at all; the first matching stream formats are then
 * read from its headers and compared with those of the previous source of the same kind, which the
 * checker remembers between calls. A second group of tests collects the stream ids that a title's
 * tracks name for a source and turns them into positions among the file's audio or subtitle
 * streams. Clips are written to a scratch folder, and log lines are collected to tell a file that
 * was never opened from one that could not be read.
 */
#include "muxer/source_format.h"

#include "tests/muxer/collected_lines.h"
#include "tests/muxer/member_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using membertest::addSource;
using membertest::addTrack;
using membertest::Clip;
using treetest::hang;

namespace {

avitest::WaveFormatFields wave(uint16_t channels, uint32_t samplesPerSecond = 44100) {
  avitest::WaveFormatFields w;
  w.channels = channels;
  w.samplesPerSecond = samplesPerSecond;
  return w;
}

Clip videoClip(uint32_t width) {
  Clip clip;
  clip.frames = 2;
  clip.width = width;
  return clip;
}

// The picture is always 176 wide, so two audio clips can differ in their audio streams only.
Clip audioClip(std::vector<avitest::WaveFormatFields> audio) {
  Clip clip = videoClip(176);
  clip.audio = std::move(audio);
  return clip;
}

}  // namespace

TEST(SourceFormat, SupportedSourceFilesAreTheOnesReadAsAvi) {
  // The extension after the last dot decides, whatever its case: clip.avi.bak counts as bak. A
  // name that is nothing but an extension, such as .avi, is accepted, while avi without a dot is
  // not.
  struct Case {
    std::u16string name;
    bool supported;
  } cases[] = {
      {u"clip.avi", true},      {u"CLIP.AVI", true}, {u"a.Pemu", true}, {u"s.quib", true},    {u"s.PSUB", true},
      {u"s.msub", true},        {u".avi", true},     {u".quib", true},  {u"song.mp3", false}, {u"a.ac3", false},
      {u"clip.avi.bak", false}, {u"avi", false},     {u"quib", false},  {u"", false},         {u"clip.avix", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isSupportedSourceFile(c.name), c.supported) << std::string(c.name.begin(), c.name.end());
}

TEST(SourceFormat, ASourceDiffersFromTheLastSourceOfItsKind) {
  // Two sources of the same kind and whether the second is expected to differ from the first. For
  // audio the sample rate counts but the channel count does not, and subtitle sources are not
  // compared even when their frame widths differ.
  struct Case {
    const char* what;
    std::u16string mediaType;
    Clip first;
    Clip second;
    bool differs;
  } cases[] = {
      {"same video", u"featureVideo", videoClip(176), videoClip(176), false},
      {"another frame width", u"featureVideo", videoClip(176), videoClip(352), true},
      {"another frame width in an AVI source", u"featureAvi", videoClip(176), videoClip(352), true},
      {"audio that differs in channels only", u"featureAudio", audioClip({wave(2)}), audioClip({wave(1)}), false},
      {"audio at another rate", u"featureAudio", audioClip({wave(2, 44100)}), audioClip({wave(2, 48000)}), true},
      {"subtitle files never differ", u"featureSubtitle", videoClip(176), videoClip(352), false},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    MediaSource first, second;
    first.setMediaType(c.mediaType);
    second.setMediaType(c.mediaType);
    first.setLocation(membertest::wide(membertest::writeClip(scratch, "first.avi", c.first)));
    second.setLocation(membertest::wide(membertest::writeClip(scratch, "second.avi", c.second)));
    // A new checker for each case, because one that still remembered the previous case would
    // compare the first source instead of accepting it.
    SourceFormatCheck check;
    EXPECT_FALSE(check.checkSourceFormat(first)) << c.what << ": the first source of a kind never differs";
    EXPECT_EQ(check.checkSourceFormat(second), c.differs) << c.what;
  }
}

TEST(SourceFormat, EachKindIsComparedWithItsOwnLastSourceAcrossTitles) {
  ScratchFolder scratch;
  MediaSource narrow, wideVideo, audio;
  narrow.setMediaType(u"featureVideo");
  narrow.setLocation(membertest::wide(membertest::writeClip(scratch, "narrow.avi", videoClip(176))));
  wideVideo.setMediaType(u"featureVideo");
  wideVideo.setLocation(membertest::wide(membertest::writeClip(scratch, "wide.avi", videoClip(352))));
  audio.setMediaType(u"featureAudio");
  audio.setLocation(membertest::wide(membertest::writeClip(scratch, "audio.avi", audioClip({wave(2)}))));

  SourceFormatCheck check;
  EXPECT_FALSE(check.checkSourceFormat(narrow));
  EXPECT_FALSE(check.checkSourceFormat(audio));  // the first audio source, whatever video came before
  // The comparison is with the narrow video, although an audio source was checked in between: each
  // kind has its own remembered format.
  EXPECT_TRUE(check.checkSourceFormat(wideVideo));
  // A source that differs still becomes the remembered one, so a change of format is reported once
  // and not for every source that follows.
  EXPECT_FALSE(check.checkSourceFormat(wideVideo));  // now compared with itself
  ASSERT_TRUE(check.savedVideoFormat());
  EXPECT_EQ(check.savedVideoFormat()->width, 352u);
  // The remembered format carries no stream name: the pointer is null, while the plain values such
  // as the width are kept.
  EXPECT_EQ(check.savedVideoFormat()->name, nullptr);
  check.reset();
  EXPECT_FALSE(check.savedVideoFormat());
  // After the reset the narrow video counts as a first source again. Without it, 176 would be
  // compared with 352 and reported as different.
  EXPECT_FALSE(check.checkSourceFormat(narrow));
}

TEST(SourceFormat, FilesThatAreNotAviAreNeverReadAndUnreadableOnesAreLogged) {
  ScratchFolder scratch;
  CollectedLines log;
  SourceFormatCheck check(log.sink());
  MediaSource video;
  video.setMediaType(u"featureVideo");
  video.setLocation(membertest::wide(membertest::writeClip(scratch, "video.avi", videoClip(176))));
  EXPECT_FALSE(check.checkSourceFormat(video));

  MediaSource mp3;
  mp3.setMediaType(u"featureVideo");
  // The file does not exist, so opening it would leave a line in the log. The empty log shows that
  // the extension alone ruled it out, and the saved width of 176 shows that the skipped file did
  // not replace the last video format.
  mp3.setLocation(membertest::wide(scratch.file("missing.mp3")));
  EXPECT_FALSE(check.checkSourceFormat(mp3));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(check.savedVideoFormat()->width, 176u);

  // An unreadable AVI file compares with zero records, which makes it differ.
  const std::string missing = scratch.file("missing.avi");
  MediaSource broken;
  broken.setMediaType(u"featureVideo");
  broken.setLocation(membertest::wide(missing));
  EXPECT_TRUE(check.checkSourceFormat(broken));
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Unable to open file : " + missing + " in PemuMediaGenerator::writeTitle"});
}

TEST(SourceFormat, TheFirstVideoAndAudioStreamsOfTheFileAreRead) {
  ScratchFolder scratch;
  avitest::AviLayout layout;
  // Video widths 176, 352 and 704 surround the two audio streams so that each possible choice
  // gives another number. The first audio stream settles both results: the 704 video and the 48000
  // audio behind it are ignored.
  layout.streams = {avitest::videoStream("PEMU", "PM50", 176), avitest::videoStream("PEMU", "PM50", 352),
                    avitest::audioStream(wave(2, 44100)), avitest::videoStream("PEMU", "PM50", 704),
                    avitest::audioStream(wave(2, 48000))};
  layout.chunks = {{"00dc", {1}, 0x10}};
  const std::string path = scratch.file("mixed.avi");
  ASSERT_TRUE(avitest::writeFile(path, avitest::buildAvi(layout)));
  MediaSource source;
  source.setLocation(membertest::wide(path));
  // Both records start zeroed, so the values checked below can only come from the file.
  AviVideoFormat video{};
  AviAudioFormat audio{};
  readSourceFormats(source, video, audio, {});
  EXPECT_EQ(video.width, 352u);  // a second video stream before the first audio stream replaces the first
  EXPECT_EQ(audio.rate, 44100u);
  // The two four-character codes of the stream are joined without a separator and end in a zero
  // byte.
  EXPECT_STREQ(video.eightCC, "PEMUPM50");
}

TEST(SourceFormat, TrackIdsOfASourceAreCollectedFromTheWholeSubtree) {
  Title title;
  MediaSource source, other;
  addTrack(title, source, u"audio", u"01wb");
  // One track sits in the title itself and two in a chapter below it, one of them repeating 01wb.
  // The result is a set, so the repeated id appears once, and the track of the other source is
  // left out.
  auto* chapter = hang<Chapter>(title);
  addTrack(*chapter, source, u"audio", u"02wb");
  addTrack(*chapter, source, u"audio", u"01wb");
  addTrack(title, other, u"audio", u"03wb");
  EXPECT_EQ(collectSourceTrackIds(title, source.getObjectID()), (std::set<std::u16string>{u"01wb", u"02wb"}));
  // An id that no track refers to gives an empty set, not an error.
  EXPECT_TRUE(collectSourceTrackIds(title, -7).empty());
}

TEST(SourceFormat, StreamSelectorsCountTheNamedStreamsAmongTheirKind) {
  ScratchFolder scratch;
  Clip clip = audioClip({wave(2), wave(1)});
  clip.subtitleWidths = {720, 720};
  // Streams: 00dc, 01wb, 02wb, 03sb, 04sb.
  const std::string path = membertest::writeClip(scratch, "selectable.avi", clip);
  // A selector is a stream's position among the streams of its kind, counted from 0: 02wb is
  // stream 2 of the file but its second audio stream, so 1. Selectors come out in ascending order
  // whatever order the tracks have. A video stream such as 00dc, or an id that the file lacks such
  // as 09wb, selects nothing.
  struct Case {
    std::vector<std::u16string> named;
    std::vector<uint8_t> audio;
    std::vector<uint8_t> subtitles;
  } cases[] = {
      {{u"02wb"}, {1}, {}},
      {{u"01wb", u"01wb"}, {0}, {}},  // a stream named twice is selected once
      {{u"02wb", u"01wb", u"04sb"}, {0, 1}, {1}},
      {{u"00dc", u"09wb"}, {}, {}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    Title title;
    MediaSource* source = addSource(title, path, u"featureAudio");
    MediaSource other;
    // Every track is added as audio, even the one naming 04sb. The subtitle selector is found all
    // the same, so the stream that the id names decides the kind, not the type of the track.
    for (const std::u16string& id : c.named) addTrack(title, *source, u"audio", id);
    // It names 01wb, a stream that exists in the file, so a lookup that ignored which source a
    // track belongs to would return one selector too many.
    addTrack(title, other, u"audio", u"01wb");  // another source's track selects nothing here
    EXPECT_EQ(listAudioStreamSelectors(title, *source), c.audio);
    EXPECT_EQ(listSubtitleStreamSelectors(title, *source), c.subtitles);
  }
}

// The streams are numbered from the headers alone: a file without an index (one cut short, or a recording with
// OpenDML indexes only) still has its streams selected, and nothing is logged.
TEST(SourceFormat, StreamSelectorsNeedNoIndex) {
  ScratchFolder scratch;
  Clip clip = audioClip({wave(2), wave(1)});
  clip.withIdx1 = false;
  const std::string path = membertest::writeClip(scratch, "unindexed.avi", clip);
  CollectedLines log;
  Title title;
  MediaSource* source = addSource(title, path, u"featureAudio");
  addTrack(title, *source, u"audio", u"02wb");
  // Only the second audio stream is named, so the result {1} also shows that the first one was
  // counted while reading the headers.
  EXPECT_EQ(listAudioStreamSelectors(title, *source, log.sink()), std::vector<uint8_t>{1});
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(SourceFormat, SourcesThatCannotBeDescribedHaveNoSelectors) {
  ScratchFolder scratch;
  CollectedLines log;
  Title title;
  MediaSource* mp3 = addSource(title, scratch.file("song.mp3"), u"featureAudio");
  // The track is there so that an empty result comes from the file's type and not from a title
  // without tracks. A file that is not AVI is passed over silently, without being opened.
  addTrack(title, *mp3, u"audio", u"00wb");
  EXPECT_TRUE(listAudioStreamSelectors(title, *mp3, log.sink()).empty());
  EXPECT_TRUE(log.lines.empty());

  const std::string missing = scratch.file("gone.avi");
  MediaSource* broken = addSource(title, missing, u"featureAudio");
  addTrack(title, *broken, u"audio", u"01wb");
  // An AVI name that cannot be opened gives the same empty result, but leaves one line in the log.
  // Callers that need to tell the two apart have to look at the log.
  EXPECT_TRUE(listAudioStreamSelectors(title, *broken, log.sink()).empty());
  EXPECT_EQ(log.lines, std::vector<std::string>{"Unable to open file : " + missing});
}
