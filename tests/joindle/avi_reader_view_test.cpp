// Muxed files as the project's own AVI reader sees them: the stream table and formats, the lengths, the metadata
// chunk and every idx1 entry, for a file in one part and for one spread over "AVIX" parts.
#include "avi/avi_reader.h"
#include "joindle/joindle.h"
#include "mux_run.h"
#include "quib_fixture.h"
#include "read_back.h"
#include "test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace joindle_test;

// Lets the smart pointer close the reader on each way out of the test, including a failed ASSERT
// in the middle.
struct ReaderCloser {
  void operator()(AviReader* reader) const { aviin_close(reader); }
};
using Reader = std::unique_ptr<AviReader, ReaderCloser>;

// The parameter is the size limit of a part handed to the muxer. The same expectations apply to
// both values, so splitting a file must not change what the reader reports.
class JoindleAviReaderView : public testing::TestWithParam<uint64_t> {};

TEST_P(JoindleAviReaderView, StreamsFormatsMetadataAndIndex) {
  // Declared before the reader and therefore destroyed after it, so the file is closed before the
  // folder object goes.
  ScratchFolder folder;
  writeQuibFile(folder.file("subs.quib"), {"[00:00:00.500-00:00:01.000]", "[00:00:01.500-00:00:02.000]"});
  // Five bytes with a zero among them: an odd size, which RIFF pads to an even one, and content
  // that would be cut if it were handled as a C string.
  writeFile(folder.file("meta.bin"), {'r', 'd', 'f', 0, 1});
  const std::string out = folder.file("out.pemu");
  const std::string avi = dataFile("avi/multi_audio_named.avi");
  ASSERT_EQ(mux({"-o", out, "-W", "1", "--remux", avi, "-a", dataFile("audio/tone_lsf.mp3"), "-b",
                 folder.file("subs.quib"), "-M", folder.file("meta.bin")},
                GetParam())
                .result,
            0);

  const Reader reader(aviin_open(out, 0));
  ASSERT_NE(reader, nullptr);
  int32_t streams = 0, withData = 0;
  ASSERT_EQ(aviin_get_summary(reader.get(), &streams, &withData), 0);
  // The remuxed file's video and three audio streams come first, then the MP3 from -a, then the
  // subtitles from -b.
  const std::vector<int32_t> types = {kChunkKindVideo, kChunkKindAudio, kChunkKindAudio,
                                      kChunkKindAudio, kChunkKindAudio, kChunkKindBitmapSubtitle};
  ASSERT_EQ(streams, static_cast<int32_t>(types.size()));
  for (int32_t n = 0; n < streams; ++n) {
    int32_t type = -1;
    ASSERT_EQ(aviin_get_track_type(reader.get(), n, &type), 0);
    EXPECT_EQ(type, types[n]) << n;
  }
  AviVideoFormat video{};
  uint32_t videoLength = 0;
  ASSERT_EQ(aviin_get_video_format(reader.get(), 0, &video, &videoLength), 0);
  EXPECT_EQ(videoLength, 15u);
  AviMainHeader main{};
  uint32_t odmlTotalFrames = 0;
  ASSERT_EQ(aviin_get_main_header(reader.get(), &main), 0);
  ASSERT_EQ(aviin_get_odml_total_frames(reader.get(), &odmlTotalFrames), 0);
  // Both counters hold the frames of the whole movie, in the split file as well, and not just
  // those of the first part.
  EXPECT_EQ(main.totalFrames, 15u);
  EXPECT_EQ(odmlTotalFrames, 15u);
  EXPECT_EQ(std::string(video.eightCC), "PEMUPM50");

  // The named audio streams keep their names and formats; the elementary stream comes after them.
  const std::vector<uint16_t> tags = {0x55, 0x2000, 0x50, 0x55};
  for (int32_t n = 1; n <= 4; ++n) {
    AviAudioFormat audio{};
    ASSERT_EQ(aviin_get_audio_format(reader.get(), n, &audio), 0);
    // Stream 0 is the video, so audio stream n is found at tags[n - 1].
    EXPECT_EQ(audio.formatTag, tags[n - 1]) << n;
  }
  AviAudioFormat english{};
  aviin_get_audio_format(reader.get(), 1, &english);
  // The stored name includes its terminating zero, so the expected string is built with the
  // explicit length 8; from a plain literal it would have only 7.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(english.name), english.nameLength), std::string("English\0", 8));
  AviAudioFormat lsf{};
  aviin_get_audio_format(reader.get(), 4, &lsf);
  EXPECT_EQ(lsf.samplesPerSecond, 22050u);
  // An MP3 frame at this low sampling rate holds 576 samples, half of the usual 1152. Rate over
  // scale, 22050 / 576, is then about 38.3 frames per second.
  EXPECT_EQ(lsf.scale, 576u);
  EXPECT_EQ(lsf.rate, 22050u);

  AviVideoFormat subtitles{};
  uint32_t subtitleLength = 0;
  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 5, &subtitles, &subtitleLength), 0);
  EXPECT_EQ(subtitleLength, 2u);
  EXPECT_EQ(subtitles.rate, 15u);  // the video's rate in place of the Quib file's 0
  EXPECT_EQ(subtitles.scale, 1u);

  AviMetadataBlock metadata{};
  ASSERT_EQ(aviin_get_metadata(reader.get(), &metadata), 0);
  ASSERT_EQ(metadata.found, 1);
  // Compared by the reported size, so neither the padding byte nor a cut at the zero would pass.
  EXPECT_EQ(std::vector<uint8_t>(metadata.data, metadata.data + metadata.size), readFile(folder.file("meta.bin")));

  // Every idx1 entry as the reader hands it out equals the data chunks of the first part, in movie order.
  const MuxedFile m = readMuxed(out);
  // The size field of a part does not count its own four bytes or the four of the id before it,
  // hence the 8.
  const uint64_t firstPartEnd = m.parts[0].position + 8 + m.parts[0].size;
  size_t entries = 0;
  for (const MuxedChunk& c : m.chunks) {
    // The idx1 describes only the first part. Chunks come in movie order, so the first one beyond
    // its end finishes the comparison.
    if (c.dataPosition >= firstPartEnd) break;
    int32_t stream = -1, kind = -1;
    uint32_t size = 0, key = 0;
    ASSERT_EQ(aviin_get_index_entry(reader.get(), static_cast<int32_t>(entries), &stream, &kind, &size, &key), 0);
    EXPECT_EQ(stream, static_cast<int32_t>(c.stream)) << entries;
    EXPECT_EQ(kind, types[c.stream]) << entries;
    EXPECT_EQ(size, c.size) << entries;
    // 16 is the key frame flag of idx1. Audio and subtitle chunks carry it throughout, video
    // chunks only when they are key frames.
    EXPECT_EQ(key, (c.stream != 0 || c.keyFrame) ? 16u : 0u) << entries;
    ++entries;
  }
  int32_t stream, kind;
  uint32_t size, key;
  // One past the last chunk must return 1, which shows that the index has no surplus entries.
  EXPECT_EQ(aviin_get_index_entry(reader.get(), static_cast<int32_t>(entries), &stream, &kind, &size, &key), 1);
  // With the small limit the file must really have been split, or that run would merely repeat the
  // other one.
  if (GetParam() < (1u << 20)) {
    EXPECT_GT(m.parts.size(), 1u);
  }
  // An empty string means that no fault in the interleaving was found.
  EXPECT_EQ(interleaveProblem(m), "");
}

// The first limit, 1 GiB, is far above the size of this movie; the second, 40960 bytes, forces
// further parts.
INSTANTIATE_TEST_SUITE_P(JoindlePartLimits, JoindleAviReaderView, testing::Values(1ull << 30, 40 * 1024));

}  // namespace
