// The reader operations that walk the movie data: chunks in file order across RIFF "AVIX" parts, the end of the
// data, chunks too large for the buffer, damaged files, and the per-stream records.

#include "avi/movie_chunks.h"
#include "tests/avi/reader_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using avitest::Bytes;
using avitest::bytesOf;
using avitest::MovieChunk;

struct ReadChunk {
  int result;
  int32_t kind;
  int32_t stream;
  std::string id;
  std::string data;
};

ReadChunk readNext(AviReader* reader, uint32_t capacity = 64) {
  std::vector<uint8_t> buffer(capacity);
  ReadChunk chunk{};
  char id[5] = {};
  uint32_t size = capacity;
  chunk.result = aviin_read_next_chunk(reader, &chunk.kind, &chunk.stream, buffer.data(), &size, id);
  chunk.id = id;
  if (chunk.result == 0) chunk.data.assign(reinterpret_cast<const char*>(buffer.data()), size);
  return chunk;
}

// Every chunk until the walk stops, as "id:data", and the result that stopped it.
std::vector<std::string> readAll(AviReader* reader, int* last) {
  std::vector<std::string> chunks;
  for (int guard = 0; guard < 100; ++guard) {
    const ReadChunk chunk = readNext(reader);
    if (chunk.result != 0) {
      *last = chunk.result;
      break;
    }
    chunks.push_back(chunk.id + ":" + chunk.data);
  }
  return chunks;
}

// A first part with the given movie chunks, followed by the bytes of `after`.
Bytes firstPartThen(const std::vector<MovieChunk>& chunks, const Bytes& after) {
  Bytes bytes = avitest::buildAvi(videoLayout(chunks));
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

Bytes avixPart(const std::vector<std::pair<std::string, std::string>>& chunks, const std::string& listType = "movi",
               const std::string& form = "AVIX") {
  avitest::RiffBuilder b;
  b.riff(form).list(listType);
  for (const auto& [id, data] : chunks) b.chunk(id, data);
  b.end().end();
  return b.bytes();
}

TEST(CheckerReader, OnePartGivesItsChunksInFileOrderThenTheEnd) {
  const ReaderPtr reader = openBytes(avitest::buildAvi(videoLayout(
      {{"00dc", bytesOf("abc")}, {"01wb", bytesOf("wxyz")}, {"JUNK", bytesOf("")}, {"02sb", bytesOf("s")}})));
  ASSERT_TRUE(reader);
  ReadChunk first = readNext(reader.get());
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(first.kind, kChunkKindVideo);
  EXPECT_EQ(first.stream, 0);
  EXPECT_EQ(first.id, "00dc");
  EXPECT_EQ(first.data, "abc");  // odd size: the pad byte is not data
  int last = 0;
  EXPECT_EQ(readAll(reader.get(), &last), (std::vector<std::string>{"01wb:wxyz", "JUNK:", "02sb:s"}));
  EXPECT_EQ(last, kAviEndOfData);
}

TEST(CheckerReader, AvixPartContinuesWithoutAGap) {
  const ReaderPtr reader = openBytes(
      firstPartThen({{"00dc", bytesOf("a")}, {"01wb", bytesOf("b")}}, avixPart({{"00dc", "c"}, {"01wb", "dd"}})));
  ASSERT_TRUE(reader);
  int last = 0;
  EXPECT_EQ(readAll(reader.get(), &last), (std::vector<std::string>{"00dc:a", "01wb:b", "00dc:c", "01wb:dd"}));
  EXPECT_EQ(last, kAviEndOfData);
}

TEST(CheckerReader, AnythingButAnAvixMovieListEndsTheData) {
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"another form", avixPart({{"00dc", "c"}}, "movi", "AVI ")},
      {"no movie list", avixPart({{"00dc", "c"}}, "odml")},
      {"an empty movie list", avixPart({})},
      {"a plain chunk",
       [] {
         avitest::RiffBuilder b;
         b.chunk("JUNK", "xxxx");
         return b.bytes();
       }()},
      {"a few stray bytes", bytesOf("RIF")},
  };
  for (const auto& [name, after] : cases) {
    SCOPED_TRACE(name);
    const ReaderPtr reader = openBytes(firstPartThen({{"00dc", bytesOf("a")}}, after));
    ASSERT_TRUE(reader);
    int last = 0;
    EXPECT_EQ(readAll(reader.get(), &last), (std::vector<std::string>{"00dc:a"}));
    EXPECT_EQ(last, kAviEndOfData);
  }
}

TEST(CheckerReader, ChunkLargerThanTheCapacityIsRefusedAndSizeKept) {
  const ReaderPtr reader = openBytes(avitest::buildAvi(videoLayout({{"00dc", Bytes(100, 7)}})));
  ASSERT_TRUE(reader);
  std::vector<uint8_t> buffer(50);
  int32_t kind = -5, stream = -5;
  uint32_t size = 50;
  EXPECT_EQ(aviin_read_next_chunk(reader.get(), &kind, &stream, buffer.data(), &size, nullptr), 1);
  EXPECT_EQ(size, 50u);
}

TEST(CheckerReader, FileCutInsideAChunkIsAReadError) {
  Bytes bytes = avitest::buildAvi(videoLayout({{"00dc", bytesOf("abcd")}, {"00dc", Bytes(200, 1)}}));
  // Cut the file in the middle of the second chunk's data; the sizes still claim the whole chunk.
  size_t second = 0;
  for (size_t at = 0, seen = 0; at + 4 <= bytes.size(); ++at) {
    if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "00dc" && ++seen == 2) {
      second = at;
      break;
    }
  }
  ASSERT_NE(second, 0u);
  bytes.resize(second + 8 + 50);
  const ReaderPtr reader = openBytes(bytes);
  ASSERT_TRUE(reader);
  int last = 0;
  EXPECT_EQ(readAll(reader.get(), &last), (std::vector<std::string>{"00dc:abcd"}));
  EXPECT_EQ(last, 1);
}

TEST(CheckerReader, SkipChunkMovesPastTheWholeList) {
  const ReaderPtr reader = openBytes(avitest::buildAvi(videoLayout({{"00dc", bytesOf("abc")}})));
  ASSERT_TRUE(reader);
  ChunkContext* movi = reader->context;
  ASSERT_EQ(aviin_skip_chunk(movi), 0);
  EXPECT_EQ(aviFileTell(reader->file), movi->headerPosition + static_cast<int64_t>(movi->size) + 8);
  EXPECT_EQ(aviin_skip_chunk(nullptr), 1);
}

TEST(CheckerReader, StreamRecordsByKindAndRange) {
  avitest::AviLayout layout = videoLayout({{"00dc", bytesOf("a")}});
  layout.streams[0].streamData = avitest::streamDataBytes(0x1234, bytesOf("secret"));
  layout.streams.push_back(avitest::textStream("Subtitle", 1, 2, 3, 4));
  layout.streams.push_back(avitest::textStream("Chapter", 5, 6, 7, 8));
  const ReaderPtr reader = openBytes(avitest::buildAvi(layout));
  ASSERT_TRUE(reader);

  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(aviin_get_drm_info(reader.get(), 0, &data, &size), 0);
  EXPECT_EQ(size, reader->videoFormats[0].streamDataSize);
  EXPECT_EQ(data, reader->videoFormats[0].streamData);
  EXPECT_NE(data, nullptr);

  AviTextStreamRecord record{};
  EXPECT_EQ(aviin_get_subtitle_info(reader.get(), 1, &record), 0);
  EXPECT_EQ(record.position, reader->textSubtitles[0].position);
  EXPECT_EQ(aviin_get_chapter_info(reader.get(), 2, &record), 0);
  EXPECT_EQ(record.position, reader->chapters[0].position);

  // Numbers out of range, and streams of another kind, are refused rather than read.
  EXPECT_EQ(aviin_get_drm_info(reader.get(), 1, &data, &size), 1);
  EXPECT_EQ(aviin_get_drm_info(reader.get(), 3, &data, &size), 1);
  EXPECT_EQ(aviin_get_drm_info(reader.get(), -1, &data, &size), 1);
  EXPECT_EQ(aviin_get_subtitle_info(reader.get(), 2, &record), 1);
  EXPECT_EQ(aviin_get_subtitle_info(reader.get(), 19, &record), 1);
  EXPECT_EQ(aviin_get_chapter_info(reader.get(), 0, &record), 1);
}

TEST(CheckerReader, CorpusContinuationFileReadsEveryChunkOfBothParts) {
  ReaderPtr reader(aviin_open(PEMU_TEST_DATA_DIR "/avi/avix_continuation.avi", 0));
  ASSERT_TRUE(reader);
  int video = 0, audio = 0, result = 0;
  std::vector<uint8_t> buffer(100000);
  for (;;) {
    int32_t kind = 0, stream = 0;
    uint32_t size = static_cast<uint32_t>(buffer.size());
    result = aviin_read_next_chunk(reader.get(), &kind, &stream, buffer.data(), &size, nullptr);
    if (result != 0) break;
    video += kind == kChunkKindVideo;
    audio += kind == kChunkKindAudio;
  }
  EXPECT_EQ(result, kAviEndOfData);
  EXPECT_EQ(video, 30);
  EXPECT_EQ(audio, 73);
}

}  // namespace
