// Sources whose chunks claim more bytes than the file holds: the run ends with a message that names the file, the
// chunk and where it lies, before any buffer or copy is sized by the claim; counts near 2^31 in the headers, which
// the library does not use, leave the run as it is.
#include "mux_run.h"
#include "platform/byte_order.h"
#include "test_files.h"
#include "tests/common/allocation_watch.h"
#include "tests/common/avi_rewriter.h"
#include "tests/common/damaged_avi.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

using avitest::AviDamage;
using joindle_test::dataFile;
using joindle_test::MuxRun;

// The largest single allocation of a mux of one video file, and how the run ended.
struct WatchedRun {
  MuxRun run;
  size_t largestAllocation = 0;
};

WatchedRun muxWatched(const std::string& video, const std::string& output) {
  AllocationWatch watch;
  WatchedRun watched;
  watched.run = joindle_test::mux({"-o", output, "-W", "1", "-v", video});
  watched.largestAllocation = watch.largest();
  return watched;
}

std::string damagedChunkMessage(uint64_t chunkPosition, const char* sizeSource, uint32_t claimed, uint64_t fileSize,
                                const std::string& path) {
  return "Damaged chunk 00dc at position " + std::to_string(chunkPosition) + " : " + sizeSource + " gives " +
         std::to_string(claimed) + " bytes, the file holds " + std::to_string(fileSize - chunkPosition - 8) +
         " after the chunk's header : " + path;
}

TEST(JoindleDamagedSource, ChunkSizesPastTheFileEndTheRunBeforeAnythingIsSizedByThem) {
  ScratchFolder folder;
  const std::vector<uint8_t> clean = joindle_test::readFile(dataFile("avi/video_only.avi"));
  const std::vector<AviDamage> cases = avitest::standardAviDamage(clean);
  ASSERT_FALSE(cases.empty());
  // The library's own working buffers bound what a run may allocate at once; the file is far smaller.
  joindle_test::writeFile(folder.file("clean.avi"), clean);
  const WatchedRun reference = muxWatched(folder.file("clean.avi"), folder.file("clean-out.avi"));
  ASSERT_EQ(reference.run.result, 0);
  const size_t bound = std::max(clean.size(), reference.largestAllocation);

  const std::string source = folder.file("damaged.avi");
  const std::string output = folder.file("out.avi");
  for (const AviDamage& damage : cases) {
    SCOPED_TRACE(damage.what);
    joindle_test::writeFile(source, avitest::withDamage(clean, damage));
    const WatchedRun watched = muxWatched(source, output);
    EXPECT_LE(watched.largestAllocation, bound);
    if (damage.field == AviDamage::Field::Count) {
      EXPECT_EQ(watched.run.result, 0);
      EXPECT_TRUE(watched.run.errors.empty());
      std::filesystem::remove(output);
      continue;
    }
    EXPECT_EQ(watched.run.result, 1);
    const char* sizeSource = damage.field == AviDamage::Field::ChunkHeaderSize ? "its header" : "the idx1 index";
    EXPECT_EQ(watched.run.errors, std::vector<std::string>{damagedChunkMessage(damage.chunkPosition, sizeSource,
                                                                               damage.value, clean.size(), source)});
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A source indexed by OpenDML standard indexes (the library's own output): an entry whose size passes the file's
// end is refused the same way.
TEST(JoindleDamagedSource, OpenDmlIndexEntriesPastTheFileEndTheRun) {
  ScratchFolder folder;
  const std::string indexed = folder.file("indexed.avi");
  ASSERT_EQ(joindle_test::mux({"-o", indexed, "-W", "1", "-v", dataFile("avi/video_only.avi")}).result, 0);
  const std::vector<uint8_t> clean = joindle_test::readFile(indexed);
  const char tag[] = "ix00";
  const auto index = std::search(clean.begin(), clean.end(), std::begin(tag), std::end(tag) - 1);
  ASSERT_NE(index, clean.end());
  // The chunk header, 24 bytes of index header (base offset at 12), then 8-byte entries: offset and size.
  const size_t second = static_cast<size_t>(index - clean.begin()) + 8 + 24 + 8;
  const uint64_t chunkPosition = getLe64(&clean[second - 8 - 24 + 12]) + getLe32(&clean[second]) - 8;
  const WatchedRun reference = muxWatched(indexed, folder.file("clean-out.avi"));
  ASSERT_EQ(reference.run.result, 0);
  const size_t bound = std::max(clean.size(), reference.largestAllocation);

  const std::string source = folder.file("damaged.avi");
  // Bit 31 of an entry's size marks a frame that is no key frame, so the largest size it can give is 2^31 - 1.
  for (uint32_t size : {0x7FFFFFFFu, 0x7FFFFFF0u, static_cast<uint32_t>(clean.size() + 1)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> damaged = clean;
    putLe32(&damaged[second + 4], size);
    joindle_test::writeFile(source, damaged);
    const WatchedRun watched = muxWatched(source, folder.file("out.avi"));
    EXPECT_LE(watched.largestAllocation, bound);
    EXPECT_EQ(watched.run.result, 1);
    EXPECT_EQ(watched.run.errors, std::vector<std::string>{damagedChunkMessage(chunkPosition, "the OpenDML index", size,
                                                                               clean.size(), source)});
  }
}

// A stream whose header holds a value no player can use is refused before anything is written, when it is one the
// run copies; a stream the run leaves out does not matter.
TEST(JoindleDamagedSource, UnplayableHeaderValuesOfACopiedStreamEndTheRun) {
  ScratchFolder folder;
  // Streams: video, then audio in MP3, AC-3 and MP2; the AC-3 stream (stream 2, audio 1) has no sample rate.
  avitest::AviRewrite file = avitest::readAviForRewrite(dataFile("avi/multi_audio_named.avi"));
  putLe32(file.layout.streams[2].format.data() + 4, 0);
  const std::string source = folder.file("film.avi");
  joindle_test::writeFile(source, file.build());
  avitest::AviRewrite slow = avitest::readAviForRewrite(dataFile("avi/video_only.avi"));
  slow.layout.streams[0].header.scale = 0x7FFFFFFF;
  const std::string slowSource = folder.file("slow.avi");
  joindle_test::writeFile(slowSource, slow.build());

  const std::string silent = "Unplayable stream header of stream 2 (an audio sample rate of 0 Hz) in file : " + source;
  const struct {
    std::vector<std::string> sources;
    std::string error;  // empty: the run makes its file
  } cases[] = {
      {{"--remux", source}, silent},
      {{"-v", source, "-a", source}, silent},
      {{"-v", source, "--a1", source}, silent},
      {{"-v", source, "--a0", source, "--a2", source}, ""},
      {{"-v", slowSource},
       "Unplayable stream header of stream 0 (a video frame duration of scale/rate = 2147483647/15 s, outside 1 ms to "
       "10 s) in file : " +
           slowSource},
  };
  const std::string output = folder.file("out.avi");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources[1] + " " + c.sources[c.sources.size() - 2]);
    std::vector<std::string> words = {"-o", output, "-W", "1"};
    words.insert(words.end(), c.sources.begin(), c.sources.end());
    const MuxRun run = joindle_test::mux(words);
    EXPECT_EQ(run.result, c.error.empty() ? 0 : 1);
    EXPECT_EQ(run.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    EXPECT_EQ(std::filesystem::exists(output), c.error.empty());
    std::filesystem::remove(output);
  }
}

}  // namespace
