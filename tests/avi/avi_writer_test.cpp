/*
 * Drives the AVI writer through its calls and checks the files it leaves on disk. The calls have a
 * fixed order: AviWriterCreate, then the streams, then the chunks, then AviWriterClose; the
 * headers are written with the first chunk, and from then on no stream can be added. The results
 * are checked in three ways: against bytes put together by RiffBuilder, at known offsets, and by
 * opening the file with the reader. The scratch folder gives each test its own path, and the
 * writer must be closed before the file is looked at.
 */
#include "avi/avi_writer.h"
#include "avi/fourcc.h"
#include "reader_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <string>

using avitest::Bytes;
using avitest::RiffBuilder;

namespace {

// A bitmap-subtitle stream as the subtitle tools describe theirs.
AviStreamDescription subtitleDescription(uint32_t width, uint32_t height, const char* name) {
  AviStreamDescription d{};
  d.width = width;
  d.height = height;
  // Nine bytes: the eight characters and the terminating zero.
  std::memcpy(d.eightCC, "pemuPMSB", 9);
  d.nameLength = static_cast<uint32_t>(std::strlen(name));
  // Points into the caller's string, so that string must live until the description has been
  // handed to the writer. The length above leaves out the terminating zero.
  d.name = reinterpret_cast<const uint8_t*>(name);
  return d;
}

// A writer with one stream of the description, its number in *stream; null (with a failure noted) when either
// step fails.
AviWriter* createWithStream(const std::string& path, const AviStreamDescription& description, int32_t* stream,
                            int append = 0) {
  AviWriter* writer = AviWriterCreate(path, 0, append);
  EXPECT_NE(writer, nullptr) << path;
  if (writer && AviWriterAddSubtitleStream(writer, stream, &description) != 0) {
    ADD_FAILURE() << "stream refused";
    // Closed here because the caller gets null and could no longer do it.
    AviWriterClose(writer);
    return nullptr;
  }
  return writer;
}

std::string fourccAt(const Bytes& bytes, size_t offset) {
  return std::string(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset) + 4);
}

// The file the writer must make for one stream "sub" of 720x576 and the given chunks (stream 0, no flags),
// built from the file format with the independent builder.
Bytes expectedSubtitleFile(const std::vector<Bytes>& chunks) {
  avitest::MainHeaderFields main;
  main.microSecondsPerFrame = 0;
  main.streams = 1;
  avitest::StreamHeaderFields strh;
  strh.type = "vids";
  strh.handler = "pemu";
  strh.flags = 1;
  strh.scale = 0;
  strh.rate = 0;
  strh.length = static_cast<uint32_t>(chunks.size());
  // The largest chunk decides, not the last; without chunks the value stays at its default.
  for (const Bytes& c : chunks) strh.suggestedBufferSize = std::max<uint32_t>(strh.suggestedBufferSize, c.size());
  strh.right = 720;
  strh.bottom = 576;
  avitest::BitmapInfoFields strf;
  strf.width = 720;
  strf.height = 576;
  strf.bitCount = 4;
  strf.compression = "PMSB";
  // Four bits per pixel is half a byte: 720 * 576 / 2 = 207360.
  strf.imageSize = 720 * 576 / 2;
  Bytes filler;
  // The JUNK chunk starts at 488 and its data at 496, so 1552 bytes of filler end at 2048, where
  // the movie list has to begin. The five characters are repeated and cut off wherever that end
  // falls.
  for (int i = 0; i < 1552; ++i) filler.push_back(static_cast<uint8_t>("Pemu "[i % 5]));

  RiffBuilder b;
  b.riff("AVI ").list("hdrl").chunk("avih", avihBytes(main));
  // The three letters of the name go out as 4 bytes, with the added zero counted in the chunk
  // size. A name of even length gets no such zero.
  b.list("strl")
      .chunk("strh", strhBytes(strh))
      .chunk("strf", bitmapInfoBytes(strf))
      .chunk("strn", Bytes{'s', 'u', 'b', 0});
  b.end().list("odml").chunk("dmlh", Bytes(244, 0)).end().end();
  b.chunk("JUNK", filler).list("movi");
  std::vector<avitest::Idx1Entry> entries;
  // Index offsets count from the "movi" type of the list, so the first chunk lies at 4.
  uint32_t offset = 4;
  for (const Bytes& c : chunks) {
    entries.push_back({"00sb", 0, offset, static_cast<uint32_t>(c.size())});
    // A chunk takes 8 bytes of header, its data and a pad byte when the length is odd, but the
    // entry keeps the real length. For sizes 6, 5 and 10 the offsets are 4, 18 and 32.
    offset += 8 + static_cast<uint32_t>(c.size() + (c.size() & 1));
    b.chunk("00sb", c);
  }
  b.end().chunk("idx1", avitest::idx1Bytes(entries)).end();
  return b.bytes();
}

// The assertion leaves only this function; the calling test goes on, with the failure noted.
void writeChunks(AviWriter* writer, int32_t stream, const std::vector<Bytes>& chunks) {
  for (const Bytes& c : chunks)
    ASSERT_EQ(AviWriterWriteChunk(writer, stream, 0, c.data(), static_cast<uint32_t>(c.size())), 0);
}

}  // namespace

TEST(AviWriter, OneSubtitleStreamWithAnOddChunkGivesTheExpectedBytes) {
  ScratchFolder scratch;
  const std::string path = scratch.file("sub.quib");
  const std::vector<Bytes> chunks = {Bytes(6, 0x11), Bytes{1, 2, 3, 4, 5}, Bytes(10, 0x33)};
  const AviStreamDescription description = subtitleDescription(720, 576, "sub");
  // Not a valid stream number, so the 0 expected below must come from the writer.
  int32_t stream = -5;
  AviWriter* writer = createWithStream(path, description, &stream);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(stream, 0);
  writeChunks(writer, stream, chunks);
  ASSERT_EQ(AviWriterClose(writer), 0);

  const Bytes bytes = avitest::readFile(path);
  EXPECT_EQ(bytes, expectedSubtitleFile(chunks));
  // Offsets and sizes worked out by hand, so that a mistake shared by the writer and the builder
  // would still show. For instance, the header list at 12 has size 468 and ends at 12 + 8 + 468 =
  // 488, where JUNK begins.
  struct Landmark {
    size_t offset;
    const char* fourcc;
    uint32_t size;  // 0: not checked
  } landmarks[] = {
      {0, "RIFF", static_cast<uint32_t>(bytes.size() - 8)},
      {12, "LIST", 468},
      {24, "avih", 56},
      {88, "LIST", 128},
      {100, "strh", 56},
      {164, "strf", 40},
      {212, "strn", 4},
      {224, "LIST", 256},
      {236, "dmlh", 244},
      {488, "JUNK", 1552},
      {2048, "LIST", 0},
      {2060, "00sb", 6},
      {2074, "00sb", 5},
      {2088, "00sb", 10},
  };
  // Makes sure that the last landmark, at 2088, can be read.
  ASSERT_GT(bytes.size(), 2100u);
  for (const Landmark& l : landmarks) {
    EXPECT_EQ(fourccAt(bytes, l.offset), l.fourcc) << l.offset;
    if (l.size) {
      EXPECT_EQ(getLe32(bytes.data() + l.offset + 4), l.size) << l.offset;
    }
  }
  EXPECT_EQ(fourccAt(bytes, 496), "Pemu");
  // The last filler byte, straight before the movie list: 1551 % 5 = 1, so it is an 'e'.
  EXPECT_EQ(bytes[2047], "Pemu "[(2047 - 496) % 5]);
}

// The flags are bits that combine. 1 adds 0x10 to the index flags; 2 adds 0x100, changes the id to
// "dd" and keeps the chunk out of the stream length; 4 changes the id to "db". When 2 and 4 are
// both set, 2 wins, as the case with 6 shows.
TEST(AviWriter, ChunkFlagsChooseTheIdTheIndexFlagsAndTheLengthGrowth) {
  struct Case {
    uint32_t flags;
    const char* id;
    uint32_t indexFlags;
    bool grows;
  } cases[] = {
      {0, "01sb", 0, true},      {1, "01sb", 0x10, true}, {2, "01dd", 0x100, false},
      {3, "01dd", 0x110, false}, {4, "01db", 0, true},    {6, "01dd", 0x100, false},
  };
  ScratchFolder scratch;
  const std::string path = scratch.file("flags.avi");
  AviWriter* writer = AviWriterCreate(path, 0, 0);
  ASSERT_NE(writer, nullptr);
  // All chunks go to the second stream, so their ids begin with "01" and the first stream must end
  // up with length 0.
  const AviStreamDescription first = subtitleDescription(64, 32, "a"), second = subtitleDescription(64, 32, "b");
  int32_t s0, s1;
  ASSERT_EQ(AviWriterAddSubtitleStream(writer, &s0, &first), 0);
  ASSERT_EQ(AviWriterAddSubtitleStream(writer, &s1, &second), 0);
  ASSERT_EQ(s1, 1);
  uint32_t expectedLength = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(AviWriterWriteChunk(writer, s1, c.flags, "abc", 3), 0);
    // A bool adds 0 or 1, so the length to expect is 3 for these six chunks.
    expectedLength += c.grows;
  }
  ASSERT_EQ(AviWriterClose(writer), 0);

  const Bytes bytes = avitest::readFile(path);
  const size_t count = sizeof cases / sizeof cases[0];
  // The index is the last thing in the file, so it is found from the end: 8 bytes of header and 16
  // for each entry, 104 bytes for six.
  const size_t idx1 = bytes.size() - 8 - 16 * count;
  ASSERT_EQ(fourccAt(bytes, idx1), "idx1");
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + idx1 + 8 + 16 * i;
    EXPECT_EQ(fourccAt(bytes, idx1 + 8 + 16 * i), cases[i].id) << cases[i].flags;
    EXPECT_EQ(getLe32(e + 4), cases[i].indexFlags) << cases[i].flags;
    // Three bytes of data take 8 + 3 + 1 = 12 bytes with header and padding.
    EXPECT_EQ(getLe32(e + 8), 4 + 12 * i) << cases[i].flags;
    EXPECT_EQ(getLe32(e + 12), 3u);
  }
  ReaderPtr reader(aviin_open(path, 0));
  ASSERT_TRUE(reader);
  AviVideoFormat format;
  uint32_t length = 0;
  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 1, &format, &length), 0);
  EXPECT_EQ(length, expectedLength);
  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 0, &format, &length), 0);
  EXPECT_EQ(length, 0u);
}

// Twelve streams is the most the writer takes. The widths run from 100 to 111, so the reader can
// tell whether the order was kept.
TEST(AviWriter, StreamsKeepTheirOrderAndTheThirteenthDescriptionIsRefused) {
  ScratchFolder scratch;
  const std::string path = scratch.file("many.avi");
  AviWriter* writer = AviWriterCreate(path, 0, 0);
  ASSERT_NE(writer, nullptr);
  char name[] = "track0";
  for (int i = 0; i < 12; ++i) {
    // The same buffer is changed for every stream, so a writer that kept the pointer would give
    // the streams the same name.
    name[5] = static_cast<char>('a' + i);
    const AviStreamDescription d = subtitleDescription(100 + i, 50, i == 11 ? "" : name);
    int32_t number = -5;
    ASSERT_EQ(AviWriterAddSubtitleStream(writer, &number, &d), 0);
    EXPECT_EQ(number, i);
  }
  std::strcpy(name, "gone!");  // the writer keeps copies of the names
  const AviStreamDescription extra = subtitleDescription(8, 8, "x");
  // Tried twice, since a refusal must not use up a place or change what the next call does. The
  // stream number is set to -1, not left at 7.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t number = 7;
    EXPECT_EQ(AviWriterAddSubtitleStream(writer, &number, &extra), 1);
    EXPECT_EQ(number, -1);
  }
  // The first chunk, and so the call after which the headers are fixed. It goes to the last valid
  // stream, 11.
  ASSERT_EQ(AviWriterWriteChunk(writer, 11, 0, "z", 1), 0);
  EXPECT_EQ(AviWriterWriteChunk(writer, 12, 0, "z", 1), 1);  // never handed out
  int32_t late = 0;
  const AviStreamDescription tooLate = subtitleDescription(8, 8, "late");
  EXPECT_EQ(AviWriterAddSubtitleStream(writer, &late, &tooLate), 1);  // the headers are already in place
  EXPECT_EQ(late, -1);
  ASSERT_EQ(AviWriterClose(writer), 0);

  ReaderPtr reader(aviin_open(path, 0));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->mainHeader.streams, 12u);
  ASSERT_EQ(reader->streamCount, 12);
  for (int i = 0; i < 12; ++i) {
    AviVideoFormat format;
    uint32_t length;
    ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), i, &format, &length), 0);
    EXPECT_EQ(format.width, 100u + i);
    // Only stream 11 was given a chunk.
    EXPECT_EQ(length, i == 11 ? 1u : 0u);
  }
  const Bytes bytes = avitest::readFile(path);
  // The first stream's name went out as written; the last stream had none and got an empty "strn".
  const std::string text(bytes.begin(), bytes.end());
  // The length is passed because the text contains zeros: 4 for the id, 4 for the size and 6 for
  // the name. The search for the empty name works likewise, with the "LIST" of the next list
  // coming right after the size.
  EXPECT_NE(text.find(std::string("strn\x06\0\0\0tracka", 14)), std::string::npos);
  EXPECT_NE(text.find(std::string("strn\0\0\0\0LIST", 12)), std::string::npos);
}

TEST(AviWriter, AFileClosedWithoutChunksStillOpensInTheReader) {
  ScratchFolder scratch;
  const std::string path = scratch.file("empty.quib");
  const AviStreamDescription d = subtitleDescription(720, 576, "sub");
  int32_t stream;
  AviWriter* writer = createWithStream(path, d, &stream);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(AviWriterClose(writer), 0);
  // Headers, an empty movi list and an empty idx1.
  const Bytes bytes = avitest::readFile(path);
  EXPECT_EQ(bytes, expectedSubtitleFile({}));
  // 2048 bytes up to the movie list, 12 for the empty list and 8 for the empty idx1. It is this
  // idx1 that lets the reader accept a movie list without chunks.
  EXPECT_EQ(bytes.size(), 2068u);

  ReaderPtr reader(aviin_open(path, 0));
  ASSERT_TRUE(reader);
  int32_t type = 0;
  ASSERT_EQ(aviin_get_track_type(reader.get(), 0, &type), 0);
  EXPECT_EQ(type, kChunkKindBitmapSubtitle);
  int32_t s, k;
  uint32_t size, key;
  EXPECT_EQ(aviin_get_index_entry(reader.get(), 0, &s, &k, &size, &key), 1);
}

// The old length shifts the alignment. The filler's data starts 496 bytes into the new list: for
// 1000 that is 1496, leaving 552 bytes to 2048; for 1700 it is 2196, leaving 1900 to 4096. With
// 1552 it falls exactly on 2048, and the filler takes the whole way to 4096.
TEST(AviWriter, AppendingStartsANewRiffListAtTheEndAndAlignsMovieDataToTheFile) {
  for (size_t existing : {size_t(1000), size_t(1700), size_t(2048 - 488 - 8)}) {
    ScratchFolder scratch;
    const std::string path = scratch.file("joined.avi");
    // The old content is no AVI file; appending must leave it alone whatever it is.
    const Bytes old(existing, 0x5A);
    ASSERT_TRUE(avitest::writeFile(path, old));
    int32_t stream;
    AviWriter* writer = createWithStream(path, subtitleDescription(720, 576, "sub"), &stream, 1);
    ASSERT_NE(writer, nullptr);
    writeChunks(writer, stream, {Bytes(9, 1)});
    ASSERT_EQ(AviWriterClose(writer), 0);

    const Bytes bytes = avitest::readFile(path);
    ASSERT_GT(bytes.size(), existing + 488 + 8);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), bytes.begin())) << existing;
    EXPECT_EQ(fourccAt(bytes, existing), "RIFF");
    // The size counts from the new list's own start, not from the start of the file.
    EXPECT_EQ(getLe32(bytes.data() + existing + 4), bytes.size() - existing - 8);
    const size_t junk = existing + 488;
    ASSERT_EQ(fourccAt(bytes, junk), "JUNK");
    const size_t movi = junk + 8 + getLe32(bytes.data() + junk + 4);
    EXPECT_EQ(movi % 2048, 0u) << existing;
    EXPECT_GT(movi, junk + 8) << existing;  // a filler that would start on a boundary is a whole 2048 bytes
    EXPECT_EQ(fourccAt(bytes, movi + 8), "movi");
    EXPECT_EQ(fourccAt(bytes, movi + 12), "00sb");
  }
}

// For the smallest refused size: the data starts at 2068, the odd size needs one pad byte, and the
// index takes 8 + 16. Less the 8 bytes that the RIFF size does not count, that is the size plus
// 2085, one more than fits when the size is 0xFFFFFFFF - 2084.
TEST(AviWriter, AChunkThatWouldTakeTheFilePast32BitSizesIsRefused) {
  ScratchFolder scratch;
  const std::string path = scratch.file("big.avi");
  const AviStreamDescription d = subtitleDescription(16, 16, "sub");
  int32_t stream;
  AviWriter* writer = createWithStream(path, d, &stream);
  ASSERT_NE(writer, nullptr);
  const char small[4] = {};
  // Refused before a byte of the data is looked at, so a short buffer is enough to show it.
  EXPECT_EQ(AviWriterWriteChunk(writer, stream, 0, small, 0xFFFFFFF0), 1);
  // The smallest size refused for a first chunk: its padded end, 16 bytes of index and the index header would
  // take the RIFF size one byte past 0xFFFFFFFF.
  EXPECT_EQ(AviWriterWriteChunk(writer, stream, 0, small, 0xFFFFFFFFu - 2084), 1);
  ASSERT_EQ(AviWriterWriteChunk(writer, stream, 0, small, 4), 0);
  ASSERT_EQ(AviWriterClose(writer), 0);
  // Only the accepted chunk is there: the movie list header, 8 + 4 bytes of chunk, the index
  // header and one entry. The two refused chunks left neither data nor an entry.
  EXPECT_EQ(avitest::readFile(path).size(), 2048u + 12 + 12 + 8 + 16);
}

TEST(AviWriter, WritesThatCannotReachTheDiskMakeTheCallsFail) {
  // On this device a write fails as if the disk were full. Systems without it skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const AviStreamDescription d = subtitleDescription(16, 16, "sub");
  int32_t stream;
  AviWriter* writer = createWithStream("/dev/full", d, &stream, 1);
  // Creating the writer and adding the stream still succeed, since nothing has been written yet.
  ASSERT_NE(writer, nullptr);
  testing::internal::CaptureStdout();
  // The header lists cannot be written: the first chunk reports it, and so does the close.
  EXPECT_EQ(AviWriterWriteChunk(writer, stream, 0, "abc", 3), 1);
  EXPECT_EQ(AviWriterClose(writer), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("file_write error requested : "), std::string::npos);
}

TEST(AviWriter, TheIndexCapRefusesFurtherChunks) {
  ScratchFolder scratch;
  const std::string path = scratch.file("cap.avi");
  const AviStreamDescription d = subtitleDescription(16, 16, "sub");
  int32_t stream;
  AviWriter* writer = createWithStream(path, d, &stream);
  ASSERT_NE(writer, nullptr);
  int failures = 0;
  // Empty chunks keep the file small, at 8 bytes of chunk header and 16 of index each. The
  // failures are summed and checked once after the loop.
  for (uint32_t i = 0; i < kAviWriterMaxIndexEntries; ++i) failures += AviWriterWriteChunk(writer, stream, 0, "", 0);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(AviWriterWriteChunk(writer, stream, 0, "", 0), 1);
  ASSERT_EQ(AviWriterClose(writer), 0);
  ReaderPtr reader(aviin_open(path, 0));
  ASSERT_TRUE(reader);
  AviVideoFormat format;
  uint32_t length = 0;
  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 0, &format, &length), 0);
  EXPECT_EQ(length, kAviWriterMaxIndexEntries);
  int32_t s, k;
  uint32_t size, key;
  // Entries are numbered from 0, so the last one is the cap less 1, and the cap itself is already
  // out of range.
  EXPECT_EQ(aviin_get_index_entry(reader.get(), kAviWriterMaxIndexEntries - 1, &s, &k, &size, &key), 0);
  EXPECT_EQ(aviin_get_index_entry(reader.get(), kAviWriterMaxIndexEntries, &s, &k, &size, &key), 1);
}

TEST(AviWriter, WhatTheWriterWritesTheReaderReadsBack) {
  ScratchFolder scratch;
  const std::string path = scratch.file("round.quib");
  AviStreamDescription d = subtitleDescription(720, 576, "sub");
  d.rate = 30000;
  d.scale = 1001;
  d.quality = 7;
  int32_t stream;
  AviWriter* writer = createWithStream(path, d, &stream);
  ASSERT_NE(writer, nullptr);
  // Odd and even sizes are mixed, so padding matters for finding the next chunk. The largest, 120,
  // is neither first nor last, so the suggested buffer size must be a true maximum.
  const std::vector<Bytes> chunks = {Bytes(53, 1), Bytes(120, 2), Bytes(54, 3), Bytes(1, 4)};
  writeChunks(writer, stream, chunks);
  ASSERT_EQ(AviWriterClose(writer), 0);

  ReaderPtr reader(aviin_open(path, 0));
  ASSERT_TRUE(reader);
  int32_t count = 0, withData = 0, type = 0;
  ASSERT_EQ(aviin_get_summary(reader.get(), &count, &withData), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(aviin_get_track_type(reader.get(), 0, &type), 0);
  EXPECT_EQ(type, kChunkKindBitmapSubtitle);
  AviVideoFormat format;
  uint32_t length = 0;
  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 0, &format, &length), 0);
  EXPECT_EQ(length, chunks.size());
  EXPECT_EQ(format.width, 720u);
  EXPECT_EQ(format.height, 576u);
  EXPECT_STREQ(format.eightCC, "pemuPMSB");
  EXPECT_EQ(format.rate, 30000u);
  EXPECT_EQ(format.scale, 1001u);
  EXPECT_EQ(format.quality, 7u);
  EXPECT_EQ(format.nameLength, 0u);  // the reader takes no name for bitmap-subtitle streams
  EXPECT_EQ(reader->streams[0].header.suggestedBufferSize, 120u);
  EXPECT_EQ(reader->streams[0].header.flags, 1u);
  for (int32_t n = 0; n < static_cast<int32_t>(chunks.size()); ++n) {
    int32_t s, k;
    uint32_t size, key;
    ASSERT_EQ(aviin_get_index_entry(reader.get(), n, &s, &k, &size, &key), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(k, kChunkKindBitmapSubtitle);
    EXPECT_EQ(size, chunks[n].size());
    // The chunks were written with flags 0, so none is marked as a key.
    EXPECT_EQ(key, 0u);
  }
}
