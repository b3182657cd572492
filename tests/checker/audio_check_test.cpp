// The audio chunk checks: MPEG audio headers and the frame walk with its carried-over bytes, the AC-3 walk with
// its spill offset (and crafted headers that must not stall it), both with frames that end around a chunk's end,
// and the interleave check.

#include "checker/audio_checks.h"
#include "tests/checker/checker_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using namespace vettle;

std::vector<uint8_t> mpegHeader(int version, int layerCode, int bitrateIndex, int rateIndex, int padding = 0) {
  const uint32_t word = 0xFFE00000u | uint32_t(version) << 19 | uint32_t(layerCode) << 17 | 1u << 16 |
                        uint32_t(bitrateIndex) << 12 | uint32_t(rateIndex) << 10 | uint32_t(padding) << 9;
  return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

// `count` MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, each `bytes` long.
std::vector<uint8_t> mp3Frames(int count, size_t bytes = 417) {
  std::vector<uint8_t> data;
  for (int i = 0; i < count; ++i) {
    const auto header = mpegHeader(3, 1, 9, 0);
    data.insert(data.end(), header.begin(), header.end());
    data.insert(data.end(), bytes - 4, 0x00);
  }
  return data;
}

std::vector<uint8_t> ac3Frame(int fscod = 0, int frmsizecod = 28, size_t bytes = 1536) {
  std::vector<uint8_t> frame(bytes, 0x00);
  frame[0] = 0x0B, frame[1] = 0x77;
  frame[4] = static_cast<uint8_t>(fscod << 6 | frmsizecod);
  frame[5] = 8 << 3;  // bsid 8
  frame[6] = 2 << 5;  // acmod 2
  return frame;
}

struct AudioFixture {
  CapturedOutput output;
  CheckState state;
  AudioFixture() {
    state.report.out = output.stream();
    state.report.errors = true;
    state.audio.resize(1);
    state.audio[0].buffer.assign(kAudioBufferSize, 0);
  }
  AudioSlot& slot() { return state.audio[0]; }
};

TEST(AudioCheck, MpegAudioHeaderTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    double length;
  };
  const Case cases[] = {
      {"MPEG-1 III 128k 44.1k", mpegHeader(3, 1, 9, 0), kMpegAudioHeaderValid, 128000.0 * 144 / 44100},
      {"MPEG-1 III padded", mpegHeader(3, 1, 9, 0, 1), kMpegAudioHeaderValid, 128000.0 * 144 / 44100 + 1},
      {"MPEG-1 II 192k 48k", mpegHeader(3, 2, 10, 1), kMpegAudioHeaderValid, 576},
      {"MPEG-1 I 384k 48k", mpegHeader(3, 3, 12, 1), kMpegAudioHeaderValid, 384},
      {"MPEG-2 II 64k 24k", mpegHeader(2, 2, 8, 1), kMpegAudioHeaderValid, 384},
      {"MPEG-2 III 64k 24k", mpegHeader(2, 1, 8, 1), kMpegAudioHeaderValid, 192},
      {"MPEG-2.5 II 32k 8k", mpegHeader(0, 2, 4, 2), kMpegAudioHeaderValid, 576},
      {"MPEG-2.5 III 32k 8k", mpegHeader(0, 1, 4, 2), kMpegAudioHeaderValid, 288},
      {"reserved bitrate", mpegHeader(3, 1, 15, 0), kMpegAudioHeaderInvalid, 1.0},
      {"free format", mpegHeader(3, 1, 0, 0), kMpegAudioHeaderInvalid, 1.0},
      {"reserved sample rate", mpegHeader(3, 1, 9, 3), kMpegAudioHeaderInvalid, 1.0},
      {"reserved layer", mpegHeader(3, 0, 9, 0), kMpegAudioHeaderInvalid, 1.0},
      {"no sync", {0xFF, 0xC0, 0x00, 0x00}, kMpegAudioNoSync, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MpegAudioHeader header;
    EXPECT_EQ(parseMpegAudioHeader(c.bytes.data(), header), c.result);
    EXPECT_NEAR(header.frameLength, c.length, 1e-6);
  }
  MpegAudioHeader header;
  parseMpegAudioHeader(mpegHeader(3, 1, 9, 0).data(), header);
  EXPECT_EQ(mpegAudioFrameBytes(header), 417u);  // 417.959... truncated
}

TEST(AudioCheck, LastFrameOfAChunkIsCarriedToTheNext) {
  AudioFixture f;
  const auto chunk = mp3Frames(3);
  checkMpegAudioChunk(f.state, f.slot(), chunk.data(), static_cast<uint32_t>(chunk.size()));
  EXPECT_EQ(f.slot().frames, 3);
  EXPECT_EQ(f.slot().carried, 417u);
  EXPECT_EQ(f.slot().bitrateSum, 3 * 128);
  EXPECT_FALSE(f.slot().variableBitrate);
  // The carried frame is walked again at the head of the next chunk.
  checkMpegAudioChunk(f.state, f.slot(), chunk.data(), static_cast<uint32_t>(chunk.size()));
  EXPECT_EQ(f.slot().frames, 7);
  EXPECT_EQ(f.slot().carried, 417u);
}

TEST(AudioCheck, ChangingBitratesSetTheVariableFlagAndGarbageIsSkipped) {
  AudioFixture f;
  std::vector<uint8_t> chunk = {0x12, 0x34, 0x56};  // bytes before the first header are passed over
  const auto first = mp3Frames(1);
  chunk.insert(chunk.end(), first.begin(), first.end());
  auto second = mpegHeader(3, 1, 5, 0);  // 64 kbit/s: 208 bytes
  chunk.insert(chunk.end(), second.begin(), second.end());
  chunk.insert(chunk.end(), 204, 0x00);
  checkMpegAudioChunk(f.state, f.slot(), chunk.data(), static_cast<uint32_t>(chunk.size()));
  EXPECT_EQ(f.slot().frames, 2);
  EXPECT_TRUE(f.slot().variableBitrate);
  EXPECT_EQ(f.slot().carried, 208u);
}

TEST(AudioCheck, ChunkTooLargeForTheBufferIsNotCounted) {
  AudioFixture f;
  const std::vector<uint8_t> chunk(250000, 0xFF);
  checkMpegAudioChunk(f.state, f.slot(), chunk.data(), static_cast<uint32_t>(chunk.size()));
  EXPECT_EQ(f.output.text(), "Audio chunk too large to process.\n");
  EXPECT_EQ(f.slot().frames, 0);
  EXPECT_EQ(f.slot().carried, 0u);
}

TEST(AudioCheck, Ac3FramesThatFillTheirChunksLeaveNoSpill) {
  AudioFixture f;
  const auto frame = ac3Frame();
  for (int i = 0; i < 5; ++i) {
    f.state.chunkCounter = i + 1;
    checkAc3Chunk(f.state, f.slot(), 1, frame.data(), static_cast<uint32_t>(frame.size()));
    EXPECT_EQ(f.slot().spillOffset, 0);
  }
  EXPECT_EQ(f.slot().frames, 5);
  EXPECT_EQ(f.slot().lastBitrate, 384);
  EXPECT_EQ(f.output.text(), "");
}

TEST(AudioCheck, Ac3FramesCutIntoSmallerChunksSpillOver) {
  AudioFixture f;
  std::vector<uint8_t> stream;
  for (int i = 0; i < 4; ++i) {
    const auto frame = ac3Frame();
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  stream.resize(7000, 0x00);  // seven chunks; the last holds only the end of a frame and no new header
  std::vector<int32_t> spills;
  for (size_t at = 0, c = 1; at < stream.size(); at += 1000, ++c) {
    f.state.chunkCounter = static_cast<int32_t>(c);
    checkAc3Chunk(f.state, f.slot(), 1, stream.data() + at, 1000);
    spills.push_back(f.slot().spillOffset);
  }
  EXPECT_EQ(spills, (std::vector<int32_t>{536, 1072, 72, 608, 1144, 144, 0}));
  EXPECT_EQ(f.slot().frames, 4);
  EXPECT_EQ(f.output.text(),
            "E (c=3, t=1): Chunk has less than 1 audio frame (offset = 1072, total = 1000 bytes)\n"
            "E (c=6, t=1): Chunk has less than 1 audio frame (offset = 1144, total = 1000 bytes)\n"
            "E (c=7, t=1): Couldn't find MP3 sync marker in chunk\n");
}

// Chunk bytes in a heap block of their own and of their exact size, so that a read past the chunk is a finding of
// the sanitizer build.
std::vector<uint8_t> chunkOf(const std::vector<uint8_t>& stream, size_t from, size_t to) {
  return std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(from),
                              stream.begin() + static_cast<std::ptrdiff_t>(to));
}

// The frame that spills out of a chunk ends d bytes from the next chunk's end, for d from 4 bytes before to 4 bytes
// past it: frames 0-2 of 1536 bytes are cut into A (1000 bytes), B (536 - d bytes) and C (the rest).
TEST(AudioCheck, Ac3SpillEndingAroundAChunkEnd) {
  const char* const noSync = "E (c=2, t=1): Couldn't find MP3 sync marker in chunk\n";
  struct Case {
    int d;
    const char* lines;  // B's line; A and C print none
    int32_t spillAfterB;
    int32_t frames;  // frame 1 is lost when its header is cut by B's end
  };
  const Case cases[] = {
      {-4, noSync, 0, 2},
      {-3, noSync, 0, 2},
      {-2, noSync, 0, 2},
      {-1, noSync, 0, 2},
      {0, noSync, 0, 3},
      {1, noSync, 0, 3},
      {2, noSync, 0, 3},
      {3, noSync, 0, 3},
      {4, "E (c=2, t=1): Chunk has less than 1 audio frame (offset = 536, total = 532 bytes)\n", 4, 3},
  };
  std::vector<uint8_t> stream;
  for (int i = 0; i < 3; ++i) {
    const auto frame = ac3Frame();
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    AudioFixture f;
    const size_t bEnd = size_t(1536 - c.d);
    const auto a = chunkOf(stream, 0, 1000), b = chunkOf(stream, 1000, bEnd), cc = chunkOf(stream, bEnd, stream.size());
    f.state.chunkCounter = 1;
    checkAc3Chunk(f.state, f.slot(), 1, a.data(), static_cast<uint32_t>(a.size()));
    ASSERT_EQ(f.slot().spillOffset, 536);
    f.state.chunkCounter = 2;
    checkAc3Chunk(f.state, f.slot(), 1, b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(f.slot().spillOffset, c.spillAfterB);
    f.state.chunkCounter = 3;
    checkAc3Chunk(f.state, f.slot(), 1, cc.data(), static_cast<uint32_t>(cc.size()));
    EXPECT_EQ(f.slot().spillOffset, 0);
    EXPECT_EQ(f.slot().frames, c.frames);
    EXPECT_EQ(f.output.text(), c.lines);
  }
}

// The same walk for MPEG audio: frames 0-3 of 417 bytes cut into a chunk of 834 - d bytes and the rest, so that frame
// 1 ends d bytes from the first chunk's end. The frame buffer holds stale headers of another bitrate behind the
// bytes of the chunks: a walk that read past them would count those.
TEST(AudioCheck, MpegAudioFrameEndingAroundAChunkEnd) {
  const auto stream = mp3Frames(4);
  const auto stale = mpegHeader(3, 1, 5, 0);  // 64 kbit/s
  for (int d = -4; d <= 4; ++d) {
    SCOPED_TRACE(d);
    AudioFixture f;
    for (size_t i = 0; i < f.slot().buffer.size(); ++i) f.slot().buffer[i] = stale[i % 4];
    const size_t cut = size_t(834 - d);
    const auto first = chunkOf(stream, 0, cut), second = chunkOf(stream, cut, stream.size());
    checkMpegAudioChunk(f.state, f.slot(), first.data(), static_cast<uint32_t>(first.size()));
    EXPECT_EQ(f.slot().frames, 2);
    EXPECT_EQ(f.slot().carried, uint32_t(417 - d));  // frame 1 and what there is of frame 2
    checkMpegAudioChunk(f.state, f.slot(), second.data(), static_cast<uint32_t>(second.size()));
    EXPECT_EQ(f.slot().frames, 5);  // frame 1 is walked again at the head of the second chunk
    EXPECT_EQ(f.slot().carried, 417u);
    EXPECT_EQ(f.slot().bitrateSum, 5 * 128);
    EXPECT_FALSE(f.slot().variableBitrate);
    EXPECT_EQ(f.output.text(), "");
  }
}

TEST(AudioCheck, CraftedAc3HeadersEndTheWalk) {
  for (const auto& [fscod, frmsizecod] : {std::pair{3, 28}, std::pair{0, 63}, std::pair{0, 38}}) {
    SCOPED_TRACE(frmsizecod);
    AudioFixture f;
    // Sync words everywhere, each with a reserved code: none is a header, and the walk must still end.
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 100; ++i) {
      const auto frame = ac3Frame(fscod, frmsizecod, 7);
      chunk.insert(chunk.end(), frame.begin(), frame.end());
    }
    checkAc3Chunk(f.state, f.slot(), 1, chunk.data(), static_cast<uint32_t>(chunk.size()));
    EXPECT_EQ(f.slot().frames, 0);
    EXPECT_EQ(f.output.text(), "E (c=0, t=1): Couldn't find MP3 sync marker in chunk\n");
  }
  {
    // A valid first frame whose successors are crafted: they are counted as the Part counts them, but the walk
    // moves on by at least a byte each time.
    AudioFixture f;
    std::vector<uint8_t> chunk = ac3Frame(0, 0, 128);  // 32 kbit/s: 64 words
    chunk.resize(4000, 0x00);
    checkAc3Chunk(f.state, f.slot(), 1, chunk.data(), static_cast<uint32_t>(chunk.size()));
    EXPECT_GE(f.slot().frames, 1);
  }
  {
    // Fewer than 7 bytes never parse.
    AudioFixture f;
    const auto frame = ac3Frame();
    checkAc3Chunk(f.state, f.slot(), 1, frame.data(), 6);
    EXPECT_EQ(f.slot().frames, 0);
  }
}

TEST(AudioCheck, InterleaveTimesAndLeads) {
  {
    AudioFixture f;
    f.slot().format.formatTag = 1;
    f.slot().format.averageBytesPerSecond = 192000;
    checkAudioInterleave(f.state, f.slot(), 0, 1, 19200);
    EXPECT_DOUBLE_EQ(f.slot().time, 0.1);
    EXPECT_EQ(f.slot().chunks, 1);
    EXPECT_EQ(f.slot().bytes, 19200u);
    EXPECT_TRUE(f.slot().seen);
  }
  struct Case {
    const char* name;
    uint32_t totalFrames;
    int32_t videoFrames;
    bool line;
  };
  const Case cases[] = {
      {"7 s ahead, 20 s of video left", 600, 100, true},
      {"7 s ahead, 5 s of video left", 225, 100, false},
      {"7 s ahead, 4 s of video left", 200, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioFixture f;
    f.state.framesPerSecond = 25;
    f.state.totalFrames = c.totalFrames;
    f.state.videoFrames = c.videoFrames;
    f.state.videoTime = 4.0;
    f.state.chunkCounter = 9;
    f.slot().format.formatTag = 1;
    f.slot().format.averageBytesPerSecond = 1000;
    checkAudioInterleave(f.state, f.slot(), 0, 1, 11000);
    EXPECT_EQ(f.slot().late, c.line);
    EXPECT_EQ(f.output.text(), c.line ? "E (c=9,vc=100 tf=600 t=1): Audio for track 0 leading video by 7.000000 "
                                        "seconds (limit 5.00)\n"
                                      : "");
  }
  {
    // A format without a byte rate adds no time; MPEG audio without a bitrate neither.
    AudioFixture f;
    f.slot().format.formatTag = 0x161;
    checkAudioInterleave(f.state, f.slot(), 0, 1, 5000);
    f.slot().format.formatTag = 0x55;
    checkAudioInterleave(f.state, f.slot(), 0, 1, 5000);
    EXPECT_EQ(f.slot().time, 0);
  }
}

TEST(AudioCheck, FirstVideoChunkBeforeAnyAudio) {
  AudioFixture f;
  f.state.audio.resize(3);
  f.state.audio[1].seen = true;
  f.state.chunkCounter = 1;
  checkAudioBeforeVideo(f.state, 0);
  EXPECT_EQ(f.output.text(),
            "E (c=1, t=0): First video chunk encountered before first audio chunk for stream 0.\n"
            "E (c=1, t=0): First video chunk encountered before first audio chunk for stream 2.\n");
}

}  // namespace
