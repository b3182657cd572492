/*
 * Runs the file functions against real files in a ScratchFolder made for each test, and checks
 * results through separate standard streams or the folder's listing. One group works on an open
 * FileHandle: open by mode, then seek, read, write, tell and close. The other takes only a name:
 * exists, size, read a range, delete and make a temporary name. Files are closed before their
 * contents are compared through a second stream, since bytes may otherwise still be waiting in a
 * buffer.
 */
#include "support/file_routines.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  // The stream closes when the function returns, so the bytes are in the file before the caller
  // opens it again.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// An empty optional means the file could not be opened, which keeps a missing file apart from an
// empty one.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A wide path for a narrow folder of ASCII bytes and a wide leaf name.
std::u16string widePath(const ScratchFolder& folder, std::u16string_view leaf) {
  // The two iterators come from separate calls, so path() has to return a reference to one lasting
  // string. Each byte becomes one char16_t, which would give wrong characters for UTF-8 bytes
  // above 7F.
  std::u16string path(folder.path().begin(), folder.path().end());
  return path + u"/" + std::u16string(leaf);
}

// What one mode does to an existing five-byte file "hello" when one byte "X" is written right after opening.
struct ModeCase {
  std::u16string mode;
  bool opens;
  bool createsMissing;
  // Expected fileTell right after opening the existing file: 5 for the append modes, since "hello"
  // has five bytes, and 0 for the others.
  int64_t startPosition;
  bool reads;
  // Also tells whether the mode may write: "hello" unchanged means the write has to be refused.
  const char* contentAfterWrite;
};

class FileRoutinesModes : public testing::TestWithParam<ModeCase> {};

TEST_P(FileRoutinesModes, OpenReadWriteAndPosition) {
  const ModeCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.file("existing.bin");
  writeFile(path, "hello");

  FileHandle* file = fileOpen(std::string_view(path), c.mode);
  if (!c.opens) {
    EXPECT_EQ(file, nullptr);
    // A refused mode must fail before it touches the file, so the old contents have to survive.
    EXPECT_EQ(readFile(path), "hello");
  } else {
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fileTell(file), c.startPosition);
    // For "r" the content stays "hello", so fileWrite must return 0; for "r+" it becomes "Xello",
    // so it must return 1.
    const bool writes = std::string(c.contentAfterWrite) != "hello";
    EXPECT_EQ(fileWrite(file, "X", 1), writes ? 1u : 0u);
    // Going back to the start lets the read see the whole file. Without it "a+" would read from
    // position 6 and get nothing instead of "helloX".
    ASSERT_EQ(fileSeek(file, 0, 0), 0);
    char buffer[16] = {};
    const uint32_t got = fileRead(file, buffer, sizeof buffer);
    if (c.reads) {
      EXPECT_EQ(std::string(buffer, got), c.contentAfterWrite);
    } else {
      EXPECT_EQ(got, 0u);
    }
    fileClose(file);
    EXPECT_EQ(readFile(path), c.contentAfterWrite);
  }

  const std::string missing = folder.file("missing.bin");
  FileHandle* created = fileOpen(std::string_view(missing), c.mode);
  // Every mode is also tried on a name that does not exist. The refused modes have createsMissing
  // false, so they must give null here too.
  EXPECT_EQ(created != nullptr, c.createsMissing);
  if (created) {
    EXPECT_EQ(fileTell(created), 0);
    fileClose(created);
  }
  EXPECT_EQ(fileExists(std::string_view(missing)), c.createsMissing);
}

INSTANTIATE_TEST_SUITE_P(
    FileRoutines, FileRoutinesModes,
    testing::Values(
        // Reading modes never create and never empty.
        ModeCase{u"r", true, false, 0, true, "hello"}, ModeCase{u"rb", true, false, 0, true, "hello"},
        ModeCase{u"rt", true, false, 0, true, "hello"}, ModeCase{u"r+", true, false, 0, true, "Xello"},
        ModeCase{u"r+b", true, false, 0, true, "Xello"}, ModeCase{u"rb+", true, false, 0, true, "Xello"},
        // Writing modes empty an existing file and create a missing one.
        ModeCase{u"w", true, true, 0, false, "X"}, ModeCase{u"wb", true, true, 0, false, "X"},
        ModeCase{u"w+", true, true, 0, true, "X"}, ModeCase{u"wb+", true, true, 0, true, "X"},
        // Append modes keep the contents and start at the end.
        ModeCase{u"a", true, true, 5, false, "helloX"}, ModeCase{u"ab", true, true, 5, false, "helloX"},
        ModeCase{u"a+", true, true, 5, true, "helloX"}, ModeCase{u"ab+", true, true, 5, true, "helloX"},
        // Texts that fopen would refuse open nothing.
        ModeCase{u"", false, false, 0, false, "hello"}, ModeCase{u"x", false, false, 0, false, "hello"},
        ModeCase{u"b", false, false, 0, false, "hello"}, ModeCase{u"br", false, false, 0, false, "hello"},
        ModeCase{u"+r", false, false, 0, false, "hello"}, ModeCase{u"R", false, false, 0, false, "hello"},
        ModeCase{u"r+x", false, false, 0, false, "hello"}, ModeCase{u"\u0172", false, false, 0, false, "hello"}));

// With fopen's own append mode every write goes to the end, which would give "abcdeZ". Here only
// the opening moves to the end: "de" makes "abcde", then the seek to 1 lets "Z" replace the "b",
// giving "aZcde".
TEST(FileRoutines, AppendPositionsOnceSoSeeksStillMoveWrites) {
  ScratchFolder folder;
  const std::string path = folder.file("a.bin");
  writeFile(path, "abc");
  FileHandle* file = fileOpen(std::string_view(path), u"ab");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fileWriteString(file, "de"), 2u);
  EXPECT_EQ(fileSeek(file, 1, 0), 1);
  EXPECT_EQ(fileWriteString(file, "Z"), 1u);
  fileClose(file);
  EXPECT_EQ(readFile(path), "aZcde");
}

TEST(FileRoutines, SeekOriginsTellAndEndOfFile) {
  ScratchFolder folder;
  const std::string path = folder.file("s.bin");
  writeFile(path, "0123456789");
  FileHandle* file = fileOpen(std::string_view(path), u"rb");
  ASSERT_NE(file, nullptr);
  // Every case starts at position 4 of a ten-byte file. Origin 1 counts from there (4 + 3 = 7) and
  // origin 2 from the end (10 - 3 = 7); the other values, 5 and -1 included, count from the start.
  // A target before the start gives -1, while 20, past the end, is accepted.
  struct {
    int64_t offset;
    int32_t origin;
    int64_t expected;
  } const cases[] = {
      {3, 0, 3}, {3, 1, 7}, {-3, 2, 7}, {4, 5, 4}, {2, -1, 2}, {-1, 0, -1}, {20, 0, 20},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(fileSeek(file, 4, 0), 4);
    EXPECT_EQ(fileSeek(file, c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
  }
  // Leaves two bytes before the end, so the eight-byte read below has to come back short.
  EXPECT_EQ(fileSeek(file, -2, 2), 8);
  char buffer[8];
  EXPECT_EQ(fileRead(file, buffer, sizeof buffer), 2u);  // short only at the end
  EXPECT_EQ(fileTell(file), 10);
  EXPECT_EQ(fileRead(file, buffer, sizeof buffer), 0u);
  EXPECT_EQ(fileFlush(file), 0);
  fileClose(file);
}

TEST(FileRoutines, SeekAndWritePast4GiBInSparseFile) {
  ScratchFolder folder;
  const std::string path = folder.file("big.bin");
  // This is 5368709127. Cut to 32 bits it would become 1073741831, so an offset narrowed anywhere
  // on the way gives a visibly different position.
  const int64_t far = (int64_t{5} << 30) + 7;
  FileHandle* file = fileOpen(std::string_view(path), u"w+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fileSeek(file, far, 0), far);
  // A file system with a smaller size limit may allow the seek and fail only at the write. The
  // handle is closed first because GTEST_SKIP returns from the test.
  if (fileWriteString(file, "tail") != 4u) {
    fileClose(file);
    GTEST_SKIP() << "the file system refuses files past 4 GiB";
  }
  EXPECT_EQ(fileTell(file), far + 4);
  EXPECT_EQ(fileSeek(file, -4, 2), far);
  // Origin 1 counts from the position the previous seek left, so the next two bytes are the "il"
  // of "tail".
  EXPECT_EQ(fileSeek(file, 2, 1), far + 2);
  char buffer[4] = {};
  EXPECT_EQ(fileRead(file, buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "il");
  fileClose(file);

  const std::u16string wide = widePath(folder, u"big.bin");
  EXPECT_EQ(fileSize(wide), static_cast<uint64_t>(far + 4));
  // The range begins two bytes before the text, in the part never written, which reads as zeros:
  // two zeros and "tail" make six bytes.
  auto block = fileReadAt(wide, static_cast<uint64_t>(far) - 2, 6);
  ASSERT_NE(block, nullptr);
  // The explicit length 6 is needed because a string built from the literal alone would end at its
  // first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), 6), std::string("\0\0tail", 6));
}

TEST(FileRoutines, WidePathsReachTheDiskAsUtf8AndNarrowPathsAsTheirBytes) {
  ScratchFolder folder;
  // U+1F600 takes two char16_t units, a surrogate pair. They must join into the one four-byte
  // sequence F0 9F 98 80, not be encoded one by one; U+00E9 becomes C3 A9.
  const std::u16string wide = widePath(folder, u"caf\u00e9 \U0001F600.bin");
  FileHandle* file = fileOpen(wide, u"wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fileWriteString(file, "abc"), 3u);
  fileClose(file);
  EXPECT_EQ(folder.names(), std::set<std::string>{"caf\xC3\xA9 \xF0\x9F\x98\x80.bin"});
  EXPECT_TRUE(fileExists(wide));
  EXPECT_TRUE(fileExists(std::string_view(folder.file("caf\xC3\xA9 \xF0\x9F\x98\x80.bin"))));
  EXPECT_EQ(fileSize(wide), 3u);
  EXPECT_EQ(fileDelete(wide), 0);

  // A narrow name is not widened and re-encoded: the Latin-1 byte E9 stays one byte on disk.
  const std::string latin1 = folder.file("caf\xE9.txt");
  file = fileOpen(std::string_view(latin1), u"w");
  ASSERT_NE(file, nullptr);
  fileClose(file);
  EXPECT_EQ(folder.names(), std::set<std::string>{"caf\xE9.txt"});
  EXPECT_TRUE(fileExists(std::string_view(latin1)));
  // The wide name is looked up as the bytes C3 A9, which is a different file name from the single
  // byte E9.
  EXPECT_FALSE(fileExists(widePath(folder, u"caf\u00e9.txt")));

  // A lone high surrogate is no name at all.
  const std::u16string broken = widePath(folder, std::u16string(1, char16_t(0xD83D)) + u".bin");
  EXPECT_EQ(fileOpen(broken, u"w"), nullptr);
  EXPECT_FALSE(fileExists(broken));
  EXPECT_EQ(fileDelete(broken), -1);
  // Only the Latin-1 file is left, so the failed open did not create a file under some substitute
  // name.
  EXPECT_EQ(folder.names().size(), 1u);
}

TEST(FileRoutines, ExistsAndSizeByNameNeverOpen) {
  ScratchFolder folder;
  writeFile(folder.file("five"), "12345");
  writeFile(folder.file("empty"), "");
  ASSERT_EQ(mkdir(folder.file("dir").c_str(), 0700), 0);
  // Opening a FIFO for reading would block until a writer comes: a name test must not open it.
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // A size of 0 is ambiguous: the empty file, the missing one, the directory and the FIFO all give
  // it. Only fileExists tells them apart, and it says false for a directory.
  struct {
    std::u16string leaf;
    bool exists;
    uint64_t size;
  } const cases[] = {
      {u"five", true, 5}, {u"empty", true, 0}, {u"missing", false, 0}, {u"dir", false, 0}, {u"fifo", true, 0},
  };
  for (const auto& c : cases) {
    const std::u16string path = widePath(folder, c.leaf);
    EXPECT_EQ(fileExists(path), c.exists) << std::string(c.leaf.begin(), c.leaf.end());
    EXPECT_EQ(fileSize(path), c.size) << std::string(c.leaf.begin(), c.leaf.end());
  }
  EXPECT_FALSE(fileExists(std::u16string_view()));
  EXPECT_FALSE(fileExists(std::string_view()));
  EXPECT_EQ(fileSize(u""), 0u);
  // On Linux a plain fopen with "r" can succeed on a directory, so this null has to come from a
  // check of its own.
  EXPECT_EQ(fileOpen(std::string_view(folder.file("dir")), u"r"), nullptr);
  EXPECT_EQ(fileOpen(std::string_view(folder.file("dir")), u"w"), nullptr);
}

TEST(FileRoutines, ReadAtGivesExactlyTheRangeOrNothing) {
  ScratchFolder folder;
  writeFile(folder.file("data"), "0123456789");
  ASSERT_EQ(mkdir(folder.file("dir").c_str(), 0700), 0);
  // A range is good when offset plus length is at most the size, 10: 6 + 4 fits and 6 + 5 does
  // not. At offset 10 a length of 0 gives an empty block that is not null, but offset 11 gives
  // null. In 64 bits both 2 + UINT64_MAX and UINT64_MAX + 2 wrap round to 1, so a test of the
  // plain sum would let them through.
  struct {
    std::u16string leaf;
    uint64_t offset;
    uint64_t length;
    const char* expected;  // null: no block
  } const cases[] = {
      {u"data", 0, 10, "0123456789"},    {u"data", 3, 4, "3456"},
      {u"data", 6, 4, "6789"},           {u"data", 10, 0, ""},
      {u"data", 6, 5, nullptr},                                              // one byte past the end
      {u"data", 11, 0, nullptr},         {u"data", 2, UINT64_MAX, nullptr},  // refused before any allocation
      {u"data", UINT64_MAX, 2, nullptr}, {u"missing", 0, 1, nullptr},
      {u"dir", 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    auto block = fileReadAt(widePath(folder, c.leaf), c.offset, c.length);
    if (!c.expected) {
      EXPECT_EQ(block, nullptr) << c.offset << "+" << c.length;
    } else {
      ASSERT_NE(block, nullptr) << c.offset << "+" << c.length;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), c.length), c.expected);
    }
  }
}

TEST(FileRoutines, DeleteReportsWhatHappened) {
  ScratchFolder folder;
  writeFile(folder.file("gone"), "x");
  ASSERT_EQ(mkdir(folder.file("dir").c_str(), 0700), 0);
  EXPECT_EQ(fileDelete(widePath(folder, u"gone")), 0);
  EXPECT_FALSE(fileExists(widePath(folder, u"gone")));
  EXPECT_EQ(fileDelete(widePath(folder, u"gone")), -1);
  // The directory is empty, so the standard remove would delete it on POSIX; fileDelete has to
  // refuse it.
  EXPECT_EQ(fileDelete(widePath(folder, u"dir")), -1);
  EXPECT_EQ(fileDelete(u""), -1);
}

TEST(FileRoutines, TempNamesAreNewEmptyFilesInTheTemporaryFolder) {
  ScratchFolder folder;
  const char* previous = std::getenv("TMPDIR");
  // The text is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  setenv("TMPDIR", folder.path().c_str(), 1);
  const std::u16string first = fileTempName();
  const std::u16string second = fileTempName();
  // The variable is put back before the first assertion, as a failing ASSERT would leave the test
  // early and keep TMPDIR changed for later tests. An unset variable is unset again rather than
  // left empty.
  if (previous) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }

  EXPECT_NE(first, second);
  const std::set<std::string> names = folder.names();
  // Asking for a name already creates its file, so the folder holds two files though nothing was
  // opened here.
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.rfind("aax", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".TMP") << name;
  }
  for (const std::u16string& path : {first, second}) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test on the full path.
    EXPECT_EQ(path.rfind(widePath(folder, u"aax"), 0), 0u);
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(fileSize(path), 0u);
    EXPECT_EQ(fileDelete(path), 0);
  }
}

}  // namespace
