// What the muxer and the muxing library ask of a source's streams before they copy them: header values that no
// player can use, and how many of the video's frames the file still holds.

#include "avi/avi_structure.h"
#include "avi/header_chunks.h"
#include "avi/stream_limits.h"
#include "platform/file.h"
#include "tests/common/avi_records_builder.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using avitest::Bytes;
using avitest::StreamLayout;

namespace {

std::optional<std::string> unplayable(const StreamLayout& stream) {
  const Bytes strh = avitest::strhBytes(stream.header);
  return avi::unplayableStreamValue(avi::decodeStreamHeader(strh.data(), strh.size()), stream.format);
}

StreamLayout video(uint32_t rate, uint32_t scale, uint32_t width = 176, uint32_t height = 144) {
  StreamLayout stream = avitest::videoStream("PEMU", "PM50", width, height);
  stream.header.rate = rate;
  stream.header.scale = scale;
  return stream;
}

StreamLayout audio(uint32_t rate, uint32_t scale, uint32_t sampleRate) {
  avitest::WaveFormatFields wave;
  wave.samplesPerSecond = sampleRate;
  StreamLayout stream = avitest::audioStream(wave);
  stream.header.rate = rate;
  stream.header.scale = scale;
  return stream;
}

StreamLayout subtitles(uint32_t width, uint32_t height) {
  StreamLayout stream = avitest::bitmapSubtitleStream(width, height);
  stream.header.rate = 0;  // Quib files carry no timing of their own
  stream.header.scale = 0;
  return stream;
}

}  // namespace

TEST(StreamLimits, ValuesNoPlayerCanUseAreNamedWithTheirField) {
  StreamLayout text = avitest::textStream("Subtitle");
  text.header.rate = 0;
  const struct {
    const char* what;
    StreamLayout stream;
    std::optional<std::string> value;
  } cases[] = {
      {"video at 25 fps", video(25, 1), std::nullopt},
      {"video rate 0", video(0, 1), "a video rate of 0"},
      {"video scale 0", video(25, 0), "a video scale of 0"},
      {"frames of exactly 1 ms", video(1000, 1), std::nullopt},
      {"frames shorter than 1 ms", video(1001, 1),
       "a video frame duration of scale/rate = 1/1001 s, outside 1 ms to 10 s"},
      {"frames of exactly 10 s", video(1, 10), std::nullopt},
      {"frames of 71 minutes", video(15, 0x7FFFFFFF),
       "a video frame duration of scale/rate = 2147483647/15 s, outside 1 ms to 10 s"},
      {"width 0", video(25, 1, 0, 144), "a video picture width of 0"},
      {"height 0", video(25, 1, 176, 0), "a video picture height of 0"},
      {"MP3 audio", audio(1225, 32, 44100), std::nullopt},
      {"audio scale 0", audio(1225, 0, 44100), "an audio scale of 0"},
      {"audio rate 0", audio(0, 1, 44100), "an audio rate of 0"},
      {"sample rate 0", audio(44100, 1, 0), "an audio sample rate of 0 Hz"},
      {"sample rate 768 kHz", audio(768000, 1, 768000), std::nullopt},
      {"sample rate above 768 kHz", audio(44100, 1, 768001), "an audio sample rate of 768001 Hz, above 768000 Hz"},
      {"sample rate 0xffffffff", audio(44100, 1, 0xFFFFFFFF), "an audio sample rate of 4294967295 Hz, above 768000 Hz"},
      {"bitmap subtitles without timing", subtitles(720, 480), std::nullopt},
      {"bitmap subtitles of width 0", subtitles(0, 480), "a bitmap-subtitle picture width of 0"},
      {"bitmap subtitles of height 0", subtitles(720, 0), "a bitmap-subtitle picture height of 0"},
      {"a text stream is not looked at", text, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(unplayable(c.stream), c.value) << c.what;
  EXPECT_EQ(avi::unplayableStreamMessage(2, "an audio scale of 0", "film.avi"),
            "Unplayable stream header of stream 2 (an audio scale of 0) in file : film.avi");
}

namespace {

// A file of one audio and one video stream whose header announces `announced` frames, holding `frames` video
// chunks between audio chunks.
Bytes clip(uint32_t announced, int frames) {
  avitest::AviLayout layout;
  layout.streams = {avitest::audioStream(), avitest::videoStream("PEMU", "PM50", 176, 144, announced)};
  for (int i = 0; i < frames; ++i) {
    layout.chunks.push_back({"00wb", Bytes(10, 0x11), 0x10});
    layout.chunks.push_back({"01dc", Bytes(20 + i, 0x22), 0x10});
  }
  return avitest::buildAvi(layout);
}

std::optional<avi::VideoFrameCount> countIn(const ScratchFolder& folder, const Bytes& bytes, uint64_t start = 0,
                                            uint64_t enough = UINT64_MAX) {
  const std::string path = folder.file("clip.avi");
  EXPECT_TRUE(avitest::writeFile(path, bytes));
  const platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  return avi::countVideoFrames(fd.get(), static_cast<int64_t>(bytes.size()), start, enough);
}

}  // namespace

TEST(VideoFrameCount, AFileCutShortHoldsFewerFramesThanItsHeaderAnnounces) {
  ScratchFolder folder;
  const Bytes whole = clip(5, 5);
  std::optional<avi::VideoFrameCount> count = countIn(folder, whole);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->stream, 1);
  EXPECT_EQ(count->announced, 5u);
  EXPECT_EQ(count->present, 5u);
  EXPECT_EQ(countIn(folder, whole, 0, 1)->present, 1u);  // enough to know that a frame is there

  // Cut inside the third video chunk: two whole ones are left.
  const std::string text(whole.begin(), whole.end());
  size_t third = 0;
  for (int i = 0; i < 3; ++i) third = text.find("01dc", third + 1);
  Bytes cut(whole.begin(), whole.begin() + static_cast<long>(third + 12));
  count = countIn(folder, cut);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->announced, 5u);
  EXPECT_EQ(count->present, 2u);

  // A later title of a media file is counted from its own RIFF form on.
  Bytes twoTitles = clip(3, 3);
  const uint64_t second = twoTitles.size();
  const Bytes later = clip(4, 2);
  twoTitles.insert(twoTitles.end(), later.begin(), later.end());
  count = countIn(folder, twoTitles, second);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->announced, 4u);
  EXPECT_EQ(count->present, 2u);

  avitest::AviLayout audioOnly;
  audioOnly.streams = {avitest::audioStream()};
  audioOnly.chunks = {{"00wb", Bytes(10, 1), 0x10}};
  count = countIn(folder, avitest::buildAvi(audioOnly));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->stream, -1);
  EXPECT_FALSE(countIn(folder, avitest::bytesOf("not an AVI file")));
}
