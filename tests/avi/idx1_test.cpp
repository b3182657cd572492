/*
 * Builds AVI files in memory, opens them with the reader and asks for index entries by number.
 * Each entry is fetched from the file on request, and the file position is put back afterwards, so
 * index lookups can be mixed with other reading. A lookup returns 0 and fills the four outputs, or
 * returns 1 when there is no such entry. The later tests settle which idx1 chunk is used and how
 * many of its 16-byte entries count when sizes disagree.
 */
#include "avi/idx1.h"
#include "reader_files.h"

#include <gtest/gtest.h>

using avitest::Bytes;
using avitest::MovieChunk;
using avitest::RiffBuilder;

namespace {

struct Entry {
  // Starting values that no expected result uses, so an output the call did not write can be
  // recognised.
  int32_t stream = -9, kind = -9;
  uint32_t size = 99, key = 99;
};

int entry(AviReader* reader, int32_t n, Entry* e) {
  return aviin_get_index_entry(reader, n, &e->stream, &e->kind, &e->size, &e->key);
}

}  // namespace

TEST(AviIndex, EntriesAreReadWithoutMovingTheFile) {
  ReaderPtr reader = openBytes(avitest::buildAvi(
      videoLayout({{"00dc", Bytes(7, 1), 0x10}, {"01wb", Bytes(4, 2), 0}, {"02dc", Bytes(3, 3), 0x10}})));
  ASSERT_TRUE(reader);
  const int64_t position = aviFileTell(reader->file);
  struct Expected {
    int32_t stream, kind;
    // The key value is the flag bit itself, 16, and not 1.
    uint32_t size, key;
  } expected[] = {{0, 3, 7, 16}, {1, 1, 4, 0}, {2, 3, 3, 16}};
  for (int32_t n = 0; n < 3; ++n) {
    Entry e;
    ASSERT_EQ(entry(reader.get(), n, &e), 0) << n;
    EXPECT_EQ(e.stream, expected[n].stream);
    EXPECT_EQ(e.kind, expected[n].kind);
    EXPECT_EQ(e.size, expected[n].size);
    EXPECT_EQ(e.key, expected[n].key);
    EXPECT_EQ(aviFileTell(reader->file), position);
  }
  Entry untouched;
  EXPECT_EQ(entry(reader.get(), 3, &untouched), 1);
  EXPECT_EQ(entry(reader.get(), -1, &untouched), 1);
  // 0x10000000 * 16 is 2 to the power of 32, which would wrap to 0 and pass for the first entry.
  EXPECT_EQ(entry(reader.get(), 0x10000000, &untouched), 1);  // n * 16 past 32 bits
  EXPECT_EQ(untouched.stream, -9);
  EXPECT_EQ(aviFileTell(reader->file), position);
}

TEST(AviIndex, SwappedIdsAreReadOnlyWhenTheReaderWasAskedTo) {
  const Bytes bytes = avitest::buildAvi(videoLayout({{"sb00", Bytes(2, 0), 0}, {"wb01", Bytes(2, 0), 0x10}}));
  struct Case {
    int swapped;
    int32_t stream0, kind0, stream1, kind1;
  } cases[] = {{1, 0, 6, 1, 1}, {0, -1, 0, -1, 0}};
  // Without swapping, the ids mean nothing to the reader, yet the entries still exist: the call
  // returns 0 with stream -1 and kind 0, and the key flag is still read.
  for (const Case& c : cases) {
    ReaderPtr reader = openBytes(bytes, c.swapped);
    ASSERT_TRUE(reader);
    Entry e0, e1;
    ASSERT_EQ(entry(reader.get(), 0, &e0), 0);
    ASSERT_EQ(entry(reader.get(), 1, &e1), 0);
    EXPECT_EQ(e0.stream, c.stream0);
    EXPECT_EQ(e0.kind, c.kind0);
    EXPECT_EQ(e1.stream, c.stream1);
    EXPECT_EQ(e1.kind, c.kind1);
    EXPECT_EQ(e1.key, 16u);
  }
}

TEST(AviIndex, AFileWithoutIdx1HasNoEntries) {
  avitest::AviLayout layout = videoLayout({{"00dc", Bytes(8, 0), 0x10}});
  layout.withIdx1 = false;
  ReaderPtr reader = openBytes(avitest::buildAvi(layout));
  ASSERT_TRUE(reader);
  // 0 can mark a missing index because the outer RIFF header stands at that position.
  EXPECT_EQ(reader->idx1Position, 0);
  Entry e;
  for (int32_t n : {0, 1}) EXPECT_EQ(entry(reader.get(), n, &e), 1);
}

TEST(AviIndex, TheFirstIdx1OfTheOuterListCountsWhateverItsCase) {
  RiffBuilder b;
  b.riff("AVI ");
  avitest::appendHeaderList(b, videoLayout({}));
  b.list("movi").chunk("00dc", "ab").end();
  // idx1Position is that of the chunk's header, so the offset is taken before the chunk is added.
  const size_t first = b.position();
  // The two chunks differ in entry count and key flag, so the checks below show which one was
  // used: the first has one entry, with the flag set.
  b.chunk("IDX1", avitest::idx1Bytes({{"00dc", 0x10, 4, 2}}));
  b.chunk("idx1", avitest::idx1Bytes({{"00dc", 0, 4, 2}, {"00dc", 0, 4, 2}}));
  b.end();
  ReaderPtr reader = openBytes(b.bytes());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->idx1Position, static_cast<int64_t>(first));
  Entry e;
  EXPECT_EQ(entry(reader.get(), 0, &e), 0);
  EXPECT_EQ(e.key, 16u);
  EXPECT_EQ(entry(reader.get(), 1, &e), 1);
}

TEST(AviIndex, OnlyEntriesWhollyInsideTheChunkListAndFileExist) {
  // The sizes 1, 2 and 3 number the entries, which lets the loop below check that they come in
  // order.
  const Bytes three = avitest::idx1Bytes({{"00dc", 0, 4, 1}, {"00dc", 0, 4, 2}, {"00dc", 0, 4, 3}});
  struct Case {
    const char* what;
    // The smallest of three limits decides: this size, the bytes present and the outer list's end.
    // 40 declared bytes hold two whole entries, as 40 / 16 is 2 with 8 bytes left over.
    uint32_t declaredSize;
    size_t bytesPresent;
    bool closeOuter;
    uint32_t outerCut;  // bytes taken off the outer list's true size
    int entries;
  } cases[] = {
      {"exact", 48, 48, true, 0, 3},
      {"size not a multiple of 16", 40, 48, true, 0, 2},
      {"size past the end of the file", 0xFFFFFFF0, 48, false, 0, 3},
      {"file cut inside the third entry", 48, 40, false, 0, 2},
      {"outer list ends inside the third entry", 48, 48, true, 16, 2},
  };
  for (const Case& c : cases) {
    RiffBuilder b;
    b.riff("AVI ");
    avitest::appendHeaderList(b, videoLayout({}));
    b.list("movi").chunk("00dc", "a").end();
    b.chunkWithSize("idx1", c.declaredSize, Bytes(three.begin(), three.begin() + c.bytesPresent));
    // The 8 are the outer id and size field. Cutting 16 more leaves 32 of the index's 48 bytes
    // inside the list, which is two entries.
    if (c.closeOuter) b.endWithSize(static_cast<uint32_t>(b.position() - 8 - c.outerCut));
    ReaderPtr reader = openBytes(b.bytes());
    ASSERT_TRUE(reader) << c.what;
    int count = 0;
    Entry e;
    // Counts up to the first refusal, so an entry wrongly accepted past the limit raises the
    // count.
    while (entry(reader.get(), count, &e) == 0) {
      EXPECT_EQ(e.size, static_cast<uint32_t>(count + 1)) << c.what;
      ++count;
    }
    EXPECT_EQ(count, c.entries) << c.what;
  }
}
