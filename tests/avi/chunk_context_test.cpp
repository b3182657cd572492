/*
 * Builds small RIFF files byte by byte and checks how chunk contexts walk them, then checks the
 * writing side against the same builder. A context is entered where the file rests on a list's
 * header, and nextChunkHeader both yields the next child's id and moves the file to that child, so
 * the calls have to alternate in that order. Contexts form a chain through their parent, and they
 * share one open file whose position is part of the walk's state. Errors are gathered in flags on
 * the context or in a caller's variable, and the tests tell a clean end from a failed read by
 * them.
 */
#include "avi/chunk_context.h"
#include "avi/chunk_writer.h"
#include "avi/fourcc.h"
#include "tests/common/riff_builder.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using avitest::Bytes;
using avitest::RiffBuilder;

namespace {

std::string fourccText(uint32_t value) {
  char out[5];
  fourccToString(value, out);
  return out;
}

// Opens a file of the given bytes for reading; closed when the test ends.
class OpenBytes {
 public:
  // path_ is made from scratch_, so scratch_ has to stay declared before it: members are
  // initialised in the order of their declaration. The checks are EXPECT because the fatal ASSERT
  // forms cannot be used in a constructor.
  OpenBytes(const Bytes& bytes) : path_(scratch_.file("walk.bin")) {
    EXPECT_TRUE(avitest::writeFile(path_, bytes));
    file_ = aviFileOpen(path_, kAviReadBinary);
    EXPECT_NE(file_, nullptr);
  }
  // The body runs before the members are destroyed, so the file is closed while the scratch folder
  // object still exists.
  ~OpenBytes() { aviFileClose(file_); }
  // The handle stays owned by this object; callers must not close it.
  AviFile* get() const { return file_; }

 private:
  ScratchFolder scratch_;
  std::string path_;
  AviFile* file_ = nullptr;
};

// The ids a walk over the list offers, in order; ids of 0 (nothing left) are not collected.
std::vector<std::string> walk(ChunkContext* list) {
  std::vector<std::string> ids;
  // Both conditions are needed: a failed read sets errorFlags without the list's end having been
  // reached. The context is neither left nor freed here, so callers can still look at its flags.
  while (!list->errorFlags && !atListEnd(list)) {
    const uint32_t id = nextChunkHeader(list);
    if (id) ids.push_back(fourccText(id));
  }
  return ids;
}

}  // namespace

TEST(AviChunkContext, WalksNestedListsAndStepsOverOddChildrenWithTheirPadByte) {
  RiffBuilder b;
  // Offsets in the file: RIFF header 0, LIST header 12, "odd1" 24 with its data at 32 to 36 and a
  // pad byte at 37, "even" 38 with its data at 46 to 49, "tail" 50, end of file 60.
  b.riff("TEST").list("aaaa").chunk("odd1", Bytes(5, 1)).chunk("even", Bytes(4, 2)).end().chunk("tail", "xy").end();
  OpenBytes file(b.bytes());
  ChunkContext* outer = enterList(nullptr, file.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(fourccText(outer->id), "RIFF");
  EXPECT_EQ(fourccText(outer->listType), "TEST");
  // The size field leaves out the id and itself, 8 bytes: 60 - 8 = 52.
  EXPECT_EQ(outer->size, b.bytes().size() - 8);
  EXPECT_EQ(outer->depth, 1);
  EXPECT_EQ(outer->cursor, 12);

  EXPECT_EQ(fourccText(nextChunkHeader(outer)), "LIST");
  EXPECT_EQ(aviFileTell(file.get()), 12);  // the file rests on the child's header
  // enterList reads the header at the file's position, so it has to follow the nextChunkHeader
  // call that stopped on "LIST".
  ChunkContext* inner = enterList(outer, file.get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parent, outer);
  EXPECT_EQ(inner->depth, 2);
  EXPECT_EQ(fourccText(inner->listType), "aaaa");
  ChunkHeader header;
  EXPECT_EQ(fourccText(nextChildChunk(inner, &header)), "odd1");
  EXPECT_EQ(header.position, 24);
  EXPECT_EQ(header.size, 5u);
  EXPECT_EQ(inner->cursor, 24 + 8 + 6);  // one byte more than the size plus 8
  EXPECT_EQ(fourccText(nextChunkHeader(inner)), "even");
  // 38 + 8 + 4, with no pad byte for an even size. This is already the end of the inner list,
  // though its last child has only just been offered.
  EXPECT_EQ(inner->cursor, 50);
  EXPECT_EQ(atListEnd(inner), 0);         // the file rests on "even", which holds data
  EXPECT_EQ(nextChunkHeader(inner), 0u);  // nothing left: nothing is read past the list
  EXPECT_EQ(inner->errorFlags, 0u);
  EXPECT_EQ(atListEnd(inner), 1);
  EXPECT_EQ(leaveList(inner), outer);

  // The walk goes on behind the whole inner list, so the children of "aaaa" are not offered a
  // second time.
  EXPECT_EQ(walk(outer), std::vector<std::string>{"tail"});
  EXPECT_EQ(outer->errorFlags, 0u);  // the list ends the file, and ends cleanly
  freeChunkContexts(outer);
}

TEST(AviChunkContext, AListOfTwelveBytesOrLessIsAtItsEndWhenEntered) {
  // The size fields come to 4 (the list type alone) and 12 (the type and a child header without
  // data). In the second case the empty child is therefore never offered.
  for (const Bytes& children : {Bytes{}, Bytes{'e', 'm', 'p', 't', 0, 0, 0, 0}}) {
    RiffBuilder b;
    // The chunk after the list makes sure that the end found is that of the list and not that of
    // the file.
    b.riff("TEST").list("none").raw(children).end().chunk("next", "ab").end();
    OpenBytes file(b.bytes());
    ChunkContext* outer = enterList(nullptr, file.get());
    ASSERT_NE(outer, nullptr);
    nextChunkHeader(outer);
    ChunkContext* list = enterList(outer, file.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(atListEnd(list), 1) << children.size();
    freeChunkContexts(list);
  }
}

TEST(AviChunkContext, AChildListNeverReachesPastItsParent) {
  RiffBuilder b;
  // By its own size the inner list would end at 12 + 8 + 1000 = 1020, while the outer one ends at
  // 34, just where "evil" begins.
  b.riff("TEST").list("kids").chunk("one ", "ab").endWithSize(1000).end();
  b.chunk("evil", "zz");  // after the outer list: must not be offered as a child
  OpenBytes file(b.bytes());
  ChunkContext* outer = enterList(nullptr, file.get());
  ASSERT_NE(outer, nullptr);
  nextChunkHeader(outer);
  ChunkContext* kids = enterList(outer, file.get());
  ASSERT_NE(kids, nullptr);
  // The declared size is kept as read; only the end is cut back to the parent's, and that does not
  // count as an error.
  EXPECT_EQ(kids->size, 1000u);
  EXPECT_EQ(kids->end, outer->end);
  EXPECT_EQ(walk(kids), std::vector<std::string>{"one "});
  EXPECT_EQ(kids->errorFlags, 0u);
  freeChunkContexts(kids);
}

TEST(AviChunkContext, AListThatClaimsMoreThanTheFileHoldsEndsInAReadError) {
  RiffBuilder b;
  b.riff("TEST").chunk("one ", "ab").endWithSize(1000);
  OpenBytes file(b.bytes());
  ChunkContext* outer = enterList(nullptr, file.get());
  ASSERT_NE(outer, nullptr);
  // The file is 22 bytes long. "one " is found at 12, and the next header would start at 22, where
  // nothing can be read. An outermost list has no parent to cut its end back, so the walk runs
  // into the read error.
  EXPECT_EQ(walk(outer), std::vector<std::string>{"one "});
  EXPECT_EQ(outer->errorFlags, static_cast<uint32_t>(kChunkReadError));
  freeChunkContexts(outer);
}

TEST(AviChunkContext, EnteringAListNeedsItsWholeHeader) {
  // These are 10 of the 12 bytes that id, size and list type take up.
  OpenBytes file(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V'});
  EXPECT_EQ(enterList(nullptr, file.get()), nullptr);
}

TEST(AviChunkContext, PeekReadsThreeValuesAndReturns) {
  RiffBuilder b;
  b.chunk("abcd", Bytes{9, 8, 7, 6});
  OpenBytes file(b.bytes());
  uint32_t id = 0, size = 0, type = 0, err = 0;
  peekChunkHeader(file.get(), &id, &size, &type, &err);
  EXPECT_EQ(fourccText(id), "abcd");
  EXPECT_EQ(size, 4u);
  // The third value is the first four data bytes in little-endian order, so 9, 8, 7, 6 become
  // 0x06070809.
  EXPECT_EQ(type, 0x06070809u);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(aviFileTell(file.get()), 0);
  ASSERT_EQ(aviFileSeek(file.get(), 4, 0), 0);
  peekChunkHeader(file.get(), &id, &size, &type, &err);  // only 8 bytes left
  EXPECT_NE(err, 0u);
  // The position is put back after a failed read too.
  EXPECT_EQ(aviFileTell(file.get()), 4);
}

TEST(AviChunkContext, WriteSideHeadersAndSizePatches) {
  ScratchFolder scratch;
  const std::string path = scratch.file("w.bin");
  AviFile* file = aviFileOpen(path, kAviWriteBinary);
  ASSERT_NE(file, nullptr);
  uint32_t err = 0;
  const int64_t riff = writeRiffHeader(fourccFromChars("AVI "), file, &err);
  EXPECT_EQ(riff, 4);
  const int64_t list = writeListHeader(fourccFromChars("hdrl"), file, &err);
  EXPECT_EQ(list, 16);
  // Taken before the id is written: the file stands at 24, and the size field will follow the four
  // bytes of the id.
  const int64_t chunk = sizeFieldPosition(file, &err);
  EXPECT_EQ(chunk, 28);
  ASSERT_EQ(writeFourcc(fourccFromChars("data"), file), 0);
  ASSERT_EQ(writeLe32(0, file), 0);
  ASSERT_EQ(aviFileWrite(file, "abc", 3), 3);
  // The data runs from 32 to 35, which gives 3. The list then gets 35 - 20 = 15 and the outer list
  // 35 - 8 = 27.
  patchChunkSize(chunk, file, &err);  // no pad byte is added
  patchChunkSize(list, file, &err);
  // An error value that is already set makes the call do nothing; the byte comparison at the end
  // would show a stray header.
  uint32_t failed = 1;
  EXPECT_EQ(writeListHeader(fourccFromChars("skip"), file, &failed), -1);  // nothing written after a failure
  patchChunkSize(riff, file, &err);
  // A null file is passed over and leaves err at 0.
  patchChunkSize(riff, nullptr, &err);
  EXPECT_EQ(err, 0u);
  // The file has to be closed before it is read back, so that buffered bytes have reached it.
  EXPECT_EQ(aviFileClose(file), 0);

  RiffBuilder expected;
  expected.riff("AVI ").list("hdrl").chunkWithSize("data", 3, avitest::bytesOf("abc")).end().end();
  EXPECT_EQ(avitest::readFile(path), expected.bytes());
}
