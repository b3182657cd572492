// AVI files as sources: their streams, and each stream's chunks found through idx1, through the chunk headers of
// "AVIX" parts that no index covers, or through the chunk headers alone.
#include "joindle/sources/avi_source.h"
#include "joindle/error.h"
#include "joindle/sources/chunk_cursors.h"
#include "joindle/sources/key_frames.h"
#include "platform/file.h"
#include "test_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using joindle::AviSourceFile;
using joindle::JoindleError;
using joindle::SourceChunk;
using joindle::StreamKind;
using joindle_test::dataFile;
using joindle_test::readFile;
using joindle_test::writeFile;

struct Counted {
  size_t chunks = 0;
  size_t keyFrames = 0;
  uint64_t bytes = 0;
};

Counted count(const AviSourceFile& file, size_t stream) {
  Counted c;
  const auto source = file.openStream(stream);
  SourceChunk chunk;
  for (auto cursor = source->chunks(); cursor->next(chunk);) {
    ++c.chunks;
    c.keyFrames += chunk.keyFrame ? 1 : 0;
    c.bytes += chunk.size;
  }
  return c;
}

TEST(JoindleAviSource, StreamsAndTheirChunks) {
  struct Case {
    const char* file;
    std::vector<StreamKind> kinds;
    std::vector<size_t> chunks;
    size_t videoKeyFrames;
    uint64_t videoBytes;
  };
  const Case cases[] = {
      {"audio_mp3_cbr.avi", {StreamKind::Video, StreamKind::Audio}, {30, 73}, 2, 43285},
      {"multi_audio_named.avi",
       {StreamKind::Video, StreamKind::Audio, StreamKind::Audio, StreamKind::Audio},
       {15, 35, 29, 38},
       1,
       21655},
      // The idx1 covers the first part; the "AVIX" part is walked chunk by chunk, its I-VOP (frame 15) found in its
      // data.
      {"avix_continuation.avi", {StreamKind::Video, StreamKind::Audio}, {30, 73}, 2, 43285},
      // No index: the key frames are the chunks that hold an I-VOP.
      {"damaged_no_idx1.avi", {StreamKind::Video, StreamKind::Audio}, {30, 73}, 2, 43285},
      {"db_chunks.avi", {StreamKind::Video}, {30}, 2, 43285},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = AviSourceFile::open(dataFile(std::string("avi/") + c.file));
    ASSERT_EQ(file->streams().size(), c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_TRUE(file->streams()[i].usable);
      EXPECT_EQ(file->streams()[i].description.kind, c.kinds[i]);
      EXPECT_EQ(count(*file, i).chunks, c.chunks[i]) << "stream " << i;
    }
    const Counted video = count(*file, 0);
    EXPECT_EQ(video.keyFrames, c.videoKeyFrames);
    EXPECT_EQ(video.bytes, c.videoBytes);
  }
}

TEST(JoindleAviSource, NamesAndFormatsAreKeptAsBytes) {
  const auto file = AviSourceFile::open(dataFile("avi/multi_audio_named.avi"));
  const auto& streams = file->streams();
  EXPECT_EQ(std::string(streams[1].description.name.begin(), streams[1].description.name.end()),
            std::string("English\0", 8));
  EXPECT_EQ(streams[3].description.name.size(), 55u);  // odd-sized, without a terminator
  EXPECT_EQ(streams[1].description.format.size(), 30u);
  EXPECT_EQ(streams[2].description.format.size(), 18u);
  EXPECT_EQ(streams[0].description.header.rate, 15u);
  EXPECT_EQ(streams[0].description.header.scale, 1u);
}

TEST(JoindleAviSource, DamagedFiles) {
  // An idx1 entry that says 7 bytes more than its chunk: the chunk's own header is what the copy follows, so the
  // source still opens and walks.
  const auto sized = AviSourceFile::open(dataFile("avi/damaged_idx1_size.avi"));
  EXPECT_EQ(count(*sized, 0).chunks, 30u);

  // A file cut inside its movie data (its last audio chunk holds 209 of 418 bytes): a chunk that is not whole in
  // the file is not offered.
  const auto cut = AviSourceFile::open(dataFile("avi/damaged_truncated.avi"));
  EXPECT_EQ(count(*cut, 0).chunks, 16u);
  EXPECT_EQ(count(*cut, 1).chunks, 40u);

  // Formats that the AVI reader would refuse in the output are refused here, naming the file and the stream: a
  // video format whose size field differs from its chunk, and a format chunk that reaches past its stream list.
  {
    ScratchFolder formats;
    std::vector<uint8_t> oversized = readFile(dataFile("avi/video_only.avi"));
    const auto strf = std::search(oversized.begin(), oversized.end(), std::begin("strf"), std::end("strf") - 1);
    ASSERT_NE(strf, oversized.end());
    const uint32_t size = 60000;
    for (int i = 0; i < 4; ++i) strf[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    writeFile(formats.file("oversized.avi"), oversized);
    const std::pair<std::string, std::string> damaged[] = {
        {dataFile("avi/damaged_strf_size.avi"),
         "The format of stream 0 gives its size as 44 bytes, its chunk holds 40"},
        {formats.file("oversized.avi"), "The format chunk of stream 0 reaches past its stream list (60000 bytes, "},
    };
    for (const auto& [path, message] : damaged) {
      try {
        AviSourceFile::open(path);
        ADD_FAILURE() << path << " opened";
      } catch (const JoindleError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind(message, 0), 0u) << text;
        EXPECT_TRUE(text.ends_with(" in file : " + path)) << text;
      }
    }
  }

  EXPECT_THROW(AviSourceFile::open(dataFile("avi/damaged_not_riff.avi")), JoindleError);
  EXPECT_THROW(AviSourceFile::open(dataFile("avi/missing.avi")), JoindleError);

  // A header list whose size runs past the file, and a file that ends inside its first chunk.
  ScratchFolder folder;
  std::vector<uint8_t> bytes = readFile(dataFile("avi/video_only.avi"));
  bytes.resize(20);
  writeFile(folder.file("short.avi"), bytes);
  EXPECT_THROW(AviSourceFile::open(folder.file("short.avi")), JoindleError);
}

}  // namespace

namespace {

// The key flags of a stream's video chunks in order.
std::vector<bool> keyFlags(joindle::ChunkCursor& cursor) {
  std::vector<bool> flags;
  SourceChunk chunk;
  while (cursor.next(chunk)) flags.push_back(chunk.keyFrame);
  return flags;
}

}  // namespace

// Without an index, key frames are found in the video data: the walk over the chunk headers finds the same key
// frames as the files' own idx1, for MPEG-4, short-header and codec-311 video.
TEST(JoindleAviSource, KeyFramesWithoutAnIndexAreFoundInTheData) {
  const char* files[] = {"avi/audio_mp3_cbr.avi",   "avi/codec311.avi", "video/c311_qvga.avi",
                         "video/shorthdr_qcif.avi", "video/ip_cif.avi", "video/ipb_cif.avi"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const auto file = AviSourceFile::open(dataFile(name));
    ASSERT_TRUE(file->hasUsableIdx1());
    const auto source = file->openStream(0);
    const std::vector<bool> indexed = keyFlags(*source->chunks());
    platform::UniqueFd fd(platform::openFile(dataFile(name), platform::OpenMode::ReadOnly));
    const auto walked = joindle::makeMoviWalkCursor(fd.get(), file->fileSize(), file->movies(), 0, StreamKind::Video,
                                                    joindle::videoCodingOf(source->description()));
    EXPECT_EQ(keyFlags(*walked), indexed);
    EXPECT_GE(std::count(indexed.begin(), indexed.end(), true), 1);
  }
  // The file without idx1 and the "AVIX" part without ix## have their key frames where the indexed original has
  // them: frames 0 and 15.
  const auto original = AviSourceFile::open(dataFile("avi/audio_mp3_cbr.avi"));
  const std::vector<bool> expected = keyFlags(*original->openStream(0)->chunks());
  ASSERT_TRUE(expected[0] && expected[15]);
  for (const char* name : {"avi/damaged_no_idx1.avi", "avi/avix_continuation.avi"}) {
    EXPECT_EQ(keyFlags(*AviSourceFile::open(dataFile(name))->openStream(0)->chunks()), expected) << name;
  }
}

TEST(JoindleAviSource, KeyFrameDataByCoding) {
  using joindle::VideoCoding;
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    VideoCoding coding;
    bool key;
  } cases[] = {
      {"I-VOP", {0, 0, 1, 0xB6, 0x10, 0x20}, VideoCoding::Mpeg4, true},
      {"P-VOP", {0, 0, 1, 0xB6, 0x50, 0x20}, VideoCoding::Mpeg4, false},
      {"B-VOP", {0, 0, 1, 0xB6, 0x90, 0x20}, VideoCoding::Mpeg4, false},
      {"VOL, then an I-VOP", {0, 0, 1, 0x20, 0x08, 0xC8, 0, 0, 1, 0xB6, 0x3F}, VideoCoding::Mpeg4, true},
      {"short-header I-picture", {0, 0, 0x80, 0x02, 0x08, 0x40}, VideoCoding::Mpeg4, true},
      {"short-header P-picture", {0, 0, 0x80, 0x02, 0x0A, 0x40}, VideoCoding::Mpeg4, false},
      {"no picture at all", {1, 2, 3, 4, 5, 6, 7, 8}, VideoCoding::Mpeg4, false},
      {"empty (a dropped frame)", {}, VideoCoding::Mpeg4, false},
      {"codec-311 key picture", {0x3F, 0xFF}, VideoCoding::Codec311, true},
      {"codec-311 P-picture", {0x40, 0x00}, VideoCoding::Codec311, false},
      {"codec-311 empty", {}, VideoCoding::Codec311, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(joindle::isKeyFrameData(c.data.data(), c.data.size(), c.coding), c.key) << c.what;
  }
}
