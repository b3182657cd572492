// Joined groups read back through the project's own reader: every group's audio starts within one audio frame of
// the group's first video frame, and subtitle packets keep their lead, in time order across the groups.

#include "avi/mpeg_audio.h"
#include "mux_run.h"
#include "quib_fixture.h"
#include "read_back.h"
#include "test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using joindle::StreamKind;
using namespace joindle_test;

// A silent MPEG audio frame: a valid header, then nothing but zeros.
bool isSilentFrame(const std::vector<uint8_t>& data) {
  MpegAudioHeader header;
  if (data.size() < 4 || parseMpegAudioHeader(data.data(), header) != kMpegAudioHeaderValid) return false;
  return std::all_of(data.begin() + 4, data.end(), [](uint8_t b) { return b == 0; });
}

class JoindleJoin : public testing::Test {
 protected:
  // The audio frames of one group as the library writes them for a single title.
  std::vector<std::vector<uint8_t>> sourceFrames(const std::string& video, const std::string& audio) {
    const std::string out = folder.file("single.pemu");
    const MuxRun run = mux({"-o", out, "-W", "1", "-v", video, "-a", audio});
    EXPECT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
    const MuxedFile m = readMuxed(out);
    std::vector<std::vector<uint8_t>> frames;
    for (const MuxedChunk& c : m.ofStream(1)) frames.push_back(m.data(c));
    return frames;
  }

  ScratchFolder folder;
};

// Two groups of one video and one MP3 stream: the audio of the first group is cut where its video ends, or filled
// with silent frames up to there, so that the second group's audio, which comes whole, starts with its video.
TEST_F(JoindleJoin, EachGroupsAudioStartsWithinOneFrameOfItsVideo) {
  struct Case {
    const char* what;
    std::string video;
    bool filled;
  } cases[] = {
      {"audio shorter than the video (2.5 s of 4 s)", dataFile("avi/hh_lowrate.avi"), true},
      {"audio longer than the video (2.5 s of 2 s)", dataFile("avi/audio_mp3_cbr.avi"), false},
  };
  const std::string tone = dataFile("audio/tone.mp3");
  const double frameSeconds = 1152.0 / 44100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<uint8_t>> source = sourceFrames(c.video, tone);
    ASSERT_EQ(source.size(), 96u);
    const std::string out = folder.file("joined.pemu");
    const MuxRun run = mux({"-o", out, "-W", "1", "-v", c.video, "-a", tone, "-v", c.video, "-a", tone});
    ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
    const MuxedFile m = readMuxed(out);
    const std::vector<MuxedChunk> audio = m.ofStream(1);
    const size_t groupFrames = m.ofStream(0).size() / 2;
    const AviStreamHeader& video = m.streams[0].header;
    const double secondGroupStart = groupFrames * double(video.scale) / video.rate;

    // The last group comes whole; before it, the first group's frames and the silence after them.
    ASSERT_GE(audio.size(), source.size());
    const size_t second = audio.size() - source.size();
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(m.data(audio[second + i]), source[i]) << i;
    size_t real = 0;
    while (real < second && real < source.size() && m.data(audio[real]) == source[real]) ++real;
    for (size_t i = real; i < second; ++i) EXPECT_TRUE(isSilentFrame(m.data(audio[i]))) << i;
    EXPECT_EQ(real < second, c.filled);
    EXPECT_EQ(real == source.size(), c.filled);
    // Every audio chunk is one frame, so the second group starts after `second` frames of playing time.
    EXPECT_LE(std::abs(second * frameSeconds - secondGroupStart), frameSeconds) << second;
    EXPECT_EQ(interleaveProblem(m), "");
  }
}

// A stream for which no silent frame can be made keeps its gap, and the length of the gap is told.
TEST_F(JoindleJoin, AGapThatCannotBeFilledIsReported) {
  const std::string video = dataFile("avi/hh_lowrate.avi");
  const std::string ac3 = dataFile("audio/tone.ac3");
  const std::string out = folder.file("joined.pemu");
  testing::internal::CaptureStderr();
  const MuxRun run = mux({"-o", out, "-W", "1", "-v", video, "-a", ac3, "-v", video, "-a", ac3});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  EXPECT_EQ(err, "Warning: audio stream 1 of join group 1 ends 1.472 s before its video : " + ac3 + "\n");
  EXPECT_EQ(readMuxed(out).ofStream(1).size(), 2 * 79u);
}

// Subtitle packets of every group keep their lead before the frame they start at, in time order across the groups;
// a packet that starts after its group's video is left out, except in the last group.
TEST_F(JoindleJoin, SubtitlePacketsKeepTheirLeadInTimeOrder) {
  const std::vector<std::string> times = {"[00:00:00.500-00:00:01.000]", "[00:00:01.500-00:00:02.500]",
                                          "[00:00:05.000-00:00:06.000]"};
  writeQuibFile(folder.file("subs.quib"), times);
  const std::string video = dataFile("avi/hh_lowrate.avi");
  const std::string tone = dataFile("audio/tone.mp3");
  const std::string subs = folder.file("subs.quib");
  const std::string out = folder.file("joined.pemu");
  const MuxRun run =
      mux({"-o", out, "-W", "1", "-v", video, "-a", tone, "-b", subs, "-v", video, "-a", tone, "-b", subs});
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile m = readMuxed(out);
  std::vector<std::string> written;
  for (const MuxedChunk& c : m.ofStream(2)) {
    const std::vector<uint8_t> bytes = m.data(c);
    written.emplace_back(bytes.begin(), bytes.begin() + 27);
  }
  // The groups are 4 s long: the second group's texts move by 4 s; the first group's packet at 5 s lies past its
  // video.
  EXPECT_EQ(written, (std::vector<std::string>{"[00:00:00.500-00:00:01.000]", "[00:00:01.500-00:00:02.500]",
                                               "[00:00:04.500-00:00:05.000]", "[00:00:05.500-00:00:06.500]",
                                               "[00:00:09.000-00:00:10.000]"}));
  EXPECT_EQ(interleaveProblem(m), "");
}

}  // namespace
