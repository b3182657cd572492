// The bitmap-subtitle chunk checks: timing lines against the video frames seen, the size limit, and the slot
// and chunk id of each stream.

#include "checker/subtitle_checks.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vettle;

// The text is copied without a terminating zero and the rest of the packet stays zero. A time text
// has 27 characters, so the default 60 bytes hold it whole; a smaller size cuts it off.
std::vector<uint8_t> packet(const char* timeText, size_t size = 60) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), timeText, std::min(size, std::strlen(timeText)));
  return bytes;
}

// Streams 1 and 2 are bitmap-subtitle streams (slots 0 and 1), stream 0 the video.
struct SubtitleFixture {
  CapturedOutput output;
  CheckState state;
  SubtitleFixture() {
    state.report.out = output.stream();
    state.report.errors = true;
    state.framesPerSecond = 25;
    state.streamCount = 3;
    state.streamKind = {kChunkKindVideo, kChunkKindBitmapSubtitle, kChunkKindBitmapSubtitle};
    // The index counts streams within one kind: the video is number 0 of its kind, the two
    // subtitle streams are 0 and 1. These are the indexes into the two subtitle slots made below.
    state.streamKindIndex = {0, 0, 1};
    state.subtitles.resize(2);
  }
  void chunk(int32_t stream, const std::vector<uint8_t>& bytes, const char* id = "01sb") {
    checkSubtitleChunk(state, stream, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
};

TEST(SubtitleCheck, StartFrameFromTheTimeText) {
  EXPECT_EQ(checkSubtitleTimecode(packet("[00:00:01.000-00:00:02.000]").data(), 25), 25);
  // 3723.456 seconds at 25 fps is frame 93086.4, and 2.001 seconds at 29.97003 fps is 59.97,
  // expected as 59: the product is cut, not rounded.
  EXPECT_EQ(checkSubtitleTimecode(packet("[01:02:03.456-01:02:04.000]").data(), 25), 93086);
  EXPECT_EQ(checkSubtitleTimecode(packet("[00:00:02.001-00:00:04.000]").data(), 29.97003f), 59);
}

TEST(SubtitleCheck, TimingLinesAgainstTheVideoFramesSeen) {
  struct Case {
    int32_t videoFrames;
    const char* lines;
  };
  // The packet starts at frame 25. With 23 frames seen the distance is 2, with 22 it is exactly 3
  // and passes, and with 26 the start is already behind, which gives both lines.
  const Case cases[] = {
      {23, "E Less than 3 video frames before subtitle (track 0 vid 23 subtitle 25)\n"},
      {26,
       "E video frames before subtitle start timecode (track 0 vid 26 timecode# 25)\n"
       "E Less than 3 video frames before subtitle (track 0 vid 26 subtitle 25)\n"},
      {22, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoFrames);
    SubtitleFixture f;
    f.state.videoFrames = c.videoFrames;
    f.chunk(1, packet("[00:00:01.000-00:00:02.000]"));
    EXPECT_EQ(f.output.text(), c.lines);
  }
}

TEST(SubtitleCheck, SameStreamWithoutVideoBetweenIsStatic) {
  SubtitleFixture f;
  f.state.videoFrames = 10;
  f.chunk(1, packet("[00:00:10.000-00:00:11.000]"));
  f.chunk(1, packet("[00:00:12.000-00:00:13.000]"));
  EXPECT_EQ(f.output.text(), "E video static between subtitles (track 0 vid 10 subtitle 300)\n");
  EXPECT_TRUE(f.state.subtitles[0].staticVideo);

  SubtitleFixture atStart;  // no video frame seen yet: not static
  atStart.chunk(1, packet("[00:00:10.000-00:00:11.000]"));
  atStart.chunk(1, packet("[00:00:12.000-00:00:13.000]"));
  EXPECT_EQ(atStart.output.text(), "");
}

TEST(SubtitleCheck, SizeLimit) {
  SubtitleFixture f;
  f.chunk(1, packet("[00:00:10.000-00:00:11.000]", 53220));
  EXPECT_EQ(f.output.text(), "");
  f.state.videoFrames = 1;
  // One video frame has arrived since the first packet, so no static-video line joins the size
  // line, and the whole output can be compared.
  f.chunk(1, packet("[00:00:20.000-00:00:21.000]", 53221));
  EXPECT_EQ(f.output.text(), "E SUB TITLE Chunk size 53221 > MAX_LIMIT 53220 track 0\n");
  EXPECT_EQ(f.state.subtitles[0].oversizeChunk, 53221u);
}

TEST(SubtitleCheck, SlotsFollowTheStreamsAndEveryChunkLeavesItsId) {
  SubtitleFixture f;
  f.state.videoFrames = 1;
  // Stream 2's first packet comes first and is the only one of its stream; stream 1 has several.
  f.chunk(2, packet("[00:00:10.000-00:00:11.000]"), "02sb");
  f.chunk(1, packet("[00:00:20.000-00:00:21.000]"), "01sb");
  f.chunk(1, packet("[00:00:30.000-00:00:31.000]", 53221), "01sb");
  EXPECT_STREQ(f.state.subtitles[0].chunkId, "01sb");
  EXPECT_STREQ(f.state.subtitles[1].chunkId, "02sb");
  // The newline matters: the timing lines go on after "track 0" with " vid", so only the size line
  // ends this way.
  EXPECT_NE(f.output.text().find("track 0\n"), std::string::npos);

  // Numbers that name no subtitle stream are passed over.
  f.chunk(0, packet("[00:00:40.000-00:00:41.000]"), "00sb");
  f.chunk(7, packet("[00:00:40.000-00:00:41.000]"), "07sb");
  f.chunk(-1, packet("[00:00:40.000-00:00:41.000]"), "xxsb");
  // Stream 0 has kind index 0, so a check that ignored its kind would have put "00sb" into this
  // slot.
  EXPECT_STREQ(f.state.subtitles[0].chunkId, "01sb");
}

TEST(SubtitleCheck, ChunksShorterThanATimeTextAreNotTimed) {
  SubtitleFixture f;
  f.state.videoFrames = 100;
  // If this were timed, a start at frame 25 against 100 video frames would print lines. The buffer
  // holds exactly 9 bytes.
  f.chunk(1, packet("[00:00:01", 9));
  EXPECT_EQ(f.output.text(), "");
  EXPECT_STREQ(f.state.subtitles[0].chunkId, "01sb");
}

}  // namespace
