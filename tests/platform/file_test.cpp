/*
 * Runs the descriptor-based file functions against real files in a scratch folder: open modes,
 * complete reads and writes, positions, sizes, renaming and removal, and the refusal of folders,
 * FIFOs and devices. Where an open should succeed, the descriptor goes into a UniqueFd, whose
 * scope decides how long it is held; where it should fail, the result is compared with -1. Checks
 * of errno follow the failing call directly, because a later call could overwrite it.
 */
#include "platform/file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using namespace platform;

TEST(PlatformFile, WriteReadAndShortReadAtEnd) {
  ScratchFolder folder;
  const std::string path = folder.file("a.bin");
  {
    UniqueFd fd(openFile(path, OpenMode::WriteTruncate));
    ASSERT_TRUE(fd.valid());
    ASSERT_TRUE(writeFully(fd.get(), "hello world", 11));
    EXPECT_EQ(tellFile(fd.get()), 11);
  }
  UniqueFd fd(openFile(path, OpenMode::ReadOnly));
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(sizeOfFile(fd.get()), 11);
  char buffer[32] = {};
  EXPECT_EQ(readFully(fd.get(), buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(readFully(fd.get(), buffer, sizeof buffer), 6);  // short only at the end
  EXPECT_EQ(readFully(fd.get(), buffer, sizeof buffer), 0);
  // The count comes before the offset: 5 bytes from offset 6, just past "hello ", even though the
  // reads above have already reached the end.
  EXPECT_EQ(readFullyAt(fd.get(), buffer, 5, 6), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  // Positions come from the 11 bytes: 11 - 5 = 6, then 6 + 2 = 8. A target before the start gives
  // -1.
  EXPECT_EQ(seekFile(fd.get(), -5, SeekFrom::End), 6);
  EXPECT_EQ(seekFile(fd.get(), 2, SeekFrom::Current), 8);
  EXPECT_EQ(seekFile(fd.get(), -100, SeekFrom::Start), -1);
  EXPECT_FALSE(writeFully(fd.get(), "x", 1));  // opened for reading only
}

TEST(PlatformFile, ModesCreateTruncateAndKeep) {
  ScratchFolder folder;
  const std::string path = folder.file("m.bin");
  EXPECT_EQ(openFile(path, OpenMode::ReadOnly), -1);
  // ReadWrite does not create a missing file; that takes one of the modes with Create or Truncate
  // in its name.
  EXPECT_EQ(openFile(path, OpenMode::ReadWrite), -1);
  {
    UniqueFd fd(openFile(path, OpenMode::WriteCreate));
    ASSERT_TRUE(writeFully(fd.get(), "abcdef", 6));
  }
  {
    UniqueFd fd(openFile(path, OpenMode::ReadWriteCreate));
    // Only the first two of the six bytes are overwritten, so the size stays 6; a mode that
    // truncated would leave 2.
    ASSERT_TRUE(writeFully(fd.get(), "XY", 2));
  }
  EXPECT_EQ(sizeOfPath(path), 6);
  {
    // Nothing is written here: the open alone must empty the file.
    UniqueFd fd(openFile(path, OpenMode::ReadWriteTruncate));
    ASSERT_TRUE(fd.valid());
  }
  EXPECT_EQ(sizeOfPath(path), 0);
}

TEST(PlatformFile, ExclusiveCreateRefusesExistingNamesAndLinks) {
  ScratchFolder folder;
  const std::string path = folder.file("x.bin");
  UniqueFd first(openFile(path, OpenMode::CreateExclusive));
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(openFile(path, OpenMode::CreateExclusive), -1);
  EXPECT_EQ(errno, EEXIST);
  const std::string link = folder.file("link.bin");
  // The link points at a name that does not exist. An open that followed it would create
  // target.bin, which the last check rules out.
  ASSERT_EQ(::symlink(folder.file("target.bin").c_str(), link.c_str()), 0);
  EXPECT_EQ(openFile(link, OpenMode::CreateExclusive), -1);
  EXPECT_FALSE(isRegularOrDeviceFile(folder.file("target.bin")));
}

TEST(PlatformFile, FoldersAreNotFiles) {
  ScratchFolder folder;
  EXPECT_EQ(openFile(folder.path(), OpenMode::ReadOnly), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(isRegularOrDeviceFile(folder.path()));
  EXPECT_TRUE(isDirectory(folder.path()));
  // A folder has no file size here: it gives -1, just as a missing name does.
  EXPECT_EQ(sizeOfPath(folder.path()), -1);
  EXPECT_EQ(sizeOfPath(folder.file("missing")), -1);
}

TEST(PlatformFile, StatQueriesDoNotOpenAFifo) {
  ScratchFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening would block for ever without a writer; these must answer at once.
  EXPECT_TRUE(isRegularOrDeviceFile(fifo));
  // The FIFO's size is 0, not the -1 that stands for failure.
  EXPECT_EQ(sizeOfPath(fifo), 0);
}

TEST(PlatformFile, RemoveAndRename) {
  ScratchFolder folder;
  const std::string a = folder.file("a"), b = folder.file("b");
  {
    UniqueFd fd(openFile(a, OpenMode::WriteTruncate));
    ASSERT_TRUE(fd.valid());
  }
  EXPECT_EQ(renameFile(a, b), 0);
  EXPECT_FALSE(isRegularOrDeviceFile(a));
  EXPECT_EQ(removeFile(b), 0);
  // Removing a name that is already gone counts as a failure, not as success.
  EXPECT_EQ(removeFile(b), -1);
}

TEST(PlatformFile, PositionsPast4GiB) {
  ScratchFolder folder;
  const std::string path = folder.file("sparse.bin");
  UniqueFd fd(openFile(path, OpenMode::ReadWriteTruncate));
  ASSERT_TRUE(fd.valid());
  // The offset is 4294967313; cut to 32 bits it would be 17. The 1 is widened before the shift
  // because shifting a 32-bit int by 32 is undefined.
  const int64_t far = (int64_t{1} << 32) + 17;
  ASSERT_EQ(seekFile(fd.get(), far, SeekFrom::Start), far);
  if (!writeFully(fd.get(), "END", 3)) GTEST_SKIP() << "file system refuses sparse files past 4 GiB";
  EXPECT_EQ(sizeOfFile(fd.get()), far + 3);
  char buffer[3];
  EXPECT_EQ(readFullyAt(fd.get(), buffer, 3, far), 3);
  EXPECT_EQ(std::string(buffer, 3), "END");
}

TEST(PlatformFile, PositionedWritesAndTruncation) {
  ScratchFolder folder;
  const std::string path = folder.file("patch.bin");
  UniqueFd fd(openFile(path, OpenMode::ReadWriteTruncate));
  ASSERT_TRUE(fd.valid());
  ASSERT_TRUE(writeFully(fd.get(), "0123456789", 10));
  // Two bytes at offset 3 replace "34", turning 0123456789 into 012ab56789.
  ASSERT_TRUE(writeFullyAt(fd.get(), "ab", 2, 3));
  EXPECT_EQ(tellFile(fd.get()), 10);  // the file position stays where the stream of writes left it
  char buffer[10];
  ASSERT_EQ(readFullyAt(fd.get(), buffer, 10, 0), 10);
  EXPECT_EQ(std::string(buffer, 10), "012ab56789");
  EXPECT_EQ(truncateFile(fd.get(), 4), 0);
  EXPECT_EQ(sizeOfFile(fd.get()), 4);
  UniqueFd readOnly(openFile(path, OpenMode::ReadOnly));
  EXPECT_FALSE(writeFullyAt(readOnly.get(), "x", 1, 0));
  EXPECT_EQ(truncateFile(readOnly.get(), 0), -1);
}

TEST(PlatformFile, InputsThatAreNotPlainFilesAreRefusedWithoutWaiting) {
  ScratchFolder folder;
  const std::string fifo = folder.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without a writer, a waiting open() of the FIFO would never return.
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      // Cleared for each open, so that EINVAL can only come from this call and not from the one
      // before.
      errno = 0;
      EXPECT_EQ(openFile(path, mode), -1) << path;
      EXPECT_EQ(errno, EINVAL) << path;
    }
  }
  // Nor does a FIFO without a reader hold a writer; devices may still take written bytes.
  EXPECT_EQ(openFile(fifo, OpenMode::WriteCreate), -1);
  UniqueFd sink(openFile("/dev/null", OpenMode::WriteTruncate));
  EXPECT_TRUE(sink.valid());
  // This test is narrower than isRegularOrDeviceFile, which accepts a FIFO.
  EXPECT_FALSE(isRegularFile(fifo));
  EXPECT_FALSE(isRegularFile(folder.path()));
  { UniqueFd made(openFile(folder.file("plain"), OpenMode::WriteTruncate)); }
  EXPECT_TRUE(isRegularFile(folder.file("plain")));
  // A plain file opened this way reads and waits as usual.
  UniqueFd plain(openFile(folder.file("plain"), OpenMode::ReadOnly));
  ASSERT_TRUE(plain.valid());
  // O_NONBLOCK must not stay set on the descriptor handed out, however the open itself avoids
  // waiting on a FIFO.
  EXPECT_EQ(::fcntl(plain.get(), F_GETFL) & O_NONBLOCK, 0);
}
