/*
 * Exercises buffered file access through real files: opening in each mode, reading, writing,
 * seeking, closing and the little-endian helpers. Seek, close and the helpers give 0 for success
 * and 1 for failure, while read and write give byte counts. Small writes wait in a buffer, so an
 * error may surface only at a later write or at close, and the tests look at a written file's
 * contents only after closing it. Some tests also capture standard output, since failures are
 * reported there as well as in the result.
 */
#include "avi/avi_file.h"
#include "tests/common/riff_builder.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

using avitest::Bytes;
using avitest::readFile;
using avitest::writeFile;

namespace {

// Built from a pair of iterators, so a NUL byte in the file would not cut the string short.
std::string contents(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The permissions are 0666 with the umask's bits cleared: 022 leaves 0644, 002 leaves 0664 and 077
// leaves 0600. Merely truncating the old file would keep the permissions it already had.
TEST(AviFile, WriteModeReplacesTheFileWithANewOneThatTheUmaskShapes) {
  ScratchFolder scratch;
  const std::string path = scratch.file("out.avi");
  // A new file gets 0666 less the umask, as any program's new file does.
  const struct {
    mode_t umask;
    mode_t permissions;
  } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
  for (const auto& c : cases) {
    // The old contents are longer than "new", so bytes left over from them would show in the
    // comparison.
    ASSERT_TRUE(writeFile(path, avitest::bytesOf("old contents")));
    // The umask belongs to the whole process, so it is put back right after the open, before an
    // assertion can leave the test.
    const mode_t before = ::umask(c.umask);
    AviFile* file = aviFileOpen(path, kAviWriteBinary);
    ::umask(before);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(aviFileWrite(file, "new", 3), 3);
    EXPECT_EQ(aviFileClose(file), 0);
    EXPECT_EQ(contents(path), "new");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.permissions) << std::oct << c.umask;
  }
}

// Writing through the link would change target.txt. Instead the name out.avi must end up as a
// regular file of its own, with the target's contents kept.
TEST(AviFile, WriteModeReplacesALinkInsteadOfWritingThroughIt) {
  ScratchFolder scratch;
  const std::string target = scratch.file("target.txt"), link = scratch.file("out.avi");
  ASSERT_TRUE(writeFile(target, avitest::bytesOf("keep me")));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  AviFile* file = aviFileOpen(link, kAviWriteBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(aviFileWrite(file, "data", 4), 4);
  EXPECT_EQ(aviFileClose(file), 0);
  EXPECT_EQ(contents(target), "keep me");
  struct stat info;
  // lstat looks at the name itself. stat would follow a surviving link to its target and report a
  // regular file in both cases.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(contents(link), "data");
}

TEST(AviFile, ReadWriteModeKeepsTheContentsAndAppends) {
  ScratchFolder scratch;
  const std::string path = scratch.file("a.avi");
  ASSERT_TRUE(writeFile(path, avitest::bytesOf("abc")));
  AviFile* file = aviFileOpen(path, kAviReadWrite);
  ASSERT_NE(file, nullptr);
  // An existing file opens with the position at its end, so the next write appends without a seek.
  EXPECT_EQ(aviFileTell(file), 3);
  EXPECT_EQ(aviFileWrite(file, "de", 2), 2);
  // Reading sees what was written before it, buffered or not.
  ASSERT_EQ(aviFileSeek(file, 0, 0), 0);
  char buffer[8] = {};
  // Asks for 8 bytes with 5 in the file: reaching the end shortens the count and is no error.
  EXPECT_EQ(aviFileRead(file, buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_EQ(aviFileClose(file), 0);

  // A missing file is created in this mode and starts empty, at position 0.
  AviFile* created = aviFileOpen(scratch.file("new.avi"), kAviReadWrite);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(aviFileTell(created), 0);
  EXPECT_EQ(aviFileClose(created), 0);
}

TEST(AviFile, TextModesBehaveLikeBinaryOnes) {
  ScratchFolder scratch;
  const std::string path = scratch.file("t.txt");
  ASSERT_TRUE(writeFile(path, avitest::bytesOf("long old text")));
  AviFile* writer = aviFileOpen(path, kAviWriteText);
  ASSERT_NE(writer, nullptr);
  // The newline is stored as one byte, so three bytes go in and three come back.
  EXPECT_EQ(aviFileWrite(writer, "a\nb", 3), 3);
  EXPECT_EQ(aviFileClose(writer), 0);
  AviFile* reader = aviFileOpen(path, kAviReadText);
  ASSERT_NE(reader, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(aviFileRead(reader, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "a\nb");
  // Opened for reading: the byte is taken into the buffer, and the failure to write it shows on close.
  EXPECT_EQ(aviFileWrite(reader, "x", 1), 1);
  EXPECT_EQ(aviFileClose(reader), 1);
}

TEST(AviFile, FailedOpenPrintsTheMessageAndGivesNull) {
  ScratchFolder scratch;
  // The rows are a missing file opened for reading, a missing parent folder, a folder in place of
  // a file, and a mode number that is not accepted. All of them must give the same message.
  struct Case {
    std::string path;
    int mode;
  } cases[] = {
      {scratch.file("missing.avi"), kAviReadBinary},
      {scratch.file("no/such/folder.avi"), kAviWriteBinary},
      {scratch.file(""), kAviReadWrite},  // the folder itself
      {scratch.file("x.avi"), 5},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(aviFileOpen(c.path, c.mode), nullptr) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + c.path + "\n");
  }
}

// The sizes add up to 4 + 100000 + 2 + 1 + 8 = 100015. The big block bypasses the buffer, so the
// four bytes waiting there must be written first or the order in the file would be wrong.
TEST(AviFile, BufferedWritesLandInPlaceAroundSeeksAndTells) {
  ScratchFolder scratch;
  const std::string path = scratch.file("b.bin");
  AviFile* file = aviFileOpen(path, kAviWriteBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(writeLe32(0xFFFFFFFF, file), 0);
  EXPECT_EQ(aviFileTell(file), 4);
  const Bytes big(100000, 0xAB);  // larger than the buffer: goes straight through
  EXPECT_EQ(aviFileWrite(file, big.data(), big.size()), 100000);
  EXPECT_EQ(writeLe16(0x0102, file), 0);
  EXPECT_EQ(writeU8(7, file), 0);
  EXPECT_EQ(writeLe64(0x1122334455667788ULL, file), 0);
  EXPECT_EQ(aviFileTell(file), 100015);
  ASSERT_EQ(aviFileSeek(file, 0, 0), 0);
  EXPECT_EQ(writeLe32(0x04030201, file), 0);
  // The third argument picks the origin: 0 the start, 1 the current position, 2 the end. So -3
  // from the end at 100015 gives 100012.
  ASSERT_EQ(aviFileSeek(file, 0, 2), 0);
  EXPECT_EQ(aviFileTell(file), 100015);
  ASSERT_EQ(aviFileSeek(file, -3, 1), 0);
  EXPECT_EQ(aviFileTell(file), 100012);
  // An unknown origin and a position before the start are both refused, and the file remains
  // usable afterwards.
  EXPECT_EQ(aviFileSeek(file, 0, 3), 1);
  EXPECT_EQ(aviFileSeek(file, -1, 0), 1);
  EXPECT_EQ(aviFileSize(file), 100015);
  EXPECT_EQ(aviFileClose(file), 0);

  const Bytes bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 100015u);
  // The write after seeking to 0 replaced the four 0xFF bytes in place, and byte 4, the first of
  // the big block, is untouched.
  EXPECT_EQ(getLe32(bytes.data()), 0x04030201u);
  EXPECT_EQ(bytes[4], 0xAB);
  EXPECT_EQ(bytes[100003], 0xAB);
  EXPECT_EQ(getLe16(bytes.data() + 100004), 0x0102);
  EXPECT_EQ(bytes[100006], 7);
  // The 64-bit value starts at 4 + 100000 + 2 + 1 = 100007 with its low half first, so 0x55667788
  // comes before 0x11223344.
  EXPECT_EQ(getLe32(bytes.data() + 100007), 0x55667788u);
  EXPECT_EQ(getLe32(bytes.data() + 100011), 0x11223344u);
}

TEST(AviFile, ReadingPastTheEndFailsWithoutChangingTheValue) {
  ScratchFolder scratch;
  const std::string path = scratch.file("r.bin");
  ASSERT_TRUE(writeFile(path, Bytes{1, 2, 3, 4, 5, 6, 7}));
  AviFile* file = aviFileOpen(path, kAviReadBinary);
  ASSERT_NE(file, nullptr);
  uint32_t value = 0;
  uint16_t half = 0;
  uint8_t byte = 0;
  EXPECT_EQ(readLe32(&value, file), 0);
  EXPECT_EQ(value, 0x04030201u);
  EXPECT_EQ(readLe32(&value, file), 1);  // three bytes left: a short read is a failure
  EXPECT_EQ(value, 0x04030201u);
  // Goes to an explicit position, so the test does not depend on where the failed read left the
  // file. Bytes 5 and 6 hold 6 and 7, which read as 0x0706.
  ASSERT_EQ(aviFileSeek(file, 5, 0), 0);
  EXPECT_EQ(readLe16(&half, file), 0);
  EXPECT_EQ(half, 0x0706);
  EXPECT_EQ(readU8(&byte, file), 1);
  EXPECT_EQ(readLe16(&half, file), 1);
  // A plain read at the end returns 0 bytes, where the typed helpers report failure.
  EXPECT_EQ(aviFileRead(file, &byte, 1), 0);
  EXPECT_EQ(aviFileClose(file), 0);
}

TEST(AviFile, AWriteThatCannotReachTheDiskIsReportedAtTheLatestOnClose) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Writes to this device fail for lack of space. Read-write mode keeps what it opens, whereas
  // write mode would put a new file in its place.
  AviFile* file = aviFileOpen("/dev/full", kAviReadWrite);
  ASSERT_NE(file, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(writeLe32(1, file), 0);  // still in the buffer
  const Bytes big(70000, 0);
  // The 4 buffered bytes have to go out before the block. They fail, so the block is not attempted
  // and the message names 4 bytes, not 70000.
  EXPECT_EQ(aviFileWrite(file, big.data(), big.size()), 0);  // the buffered bytes fail first
  const std::string first = testing::internal::GetCapturedStdout();
  // Each failure is a line of its own naming the file and the reason.
  EXPECT_EQ(first, "file_write error requested : 4 wrote :0 to /dev/full (No space left on device)\n");
  testing::internal::CaptureStdout();
  // The failed 4 bytes are not tried again: this call reports its own 70000. The 2 bytes after it
  // are accepted into the buffer and fail in close, which returns 1.
  EXPECT_EQ(aviFileWrite(file, big.data(), big.size()), 0);
  EXPECT_EQ(writeLe16(2, file), 0);
  EXPECT_EQ(aviFileClose(file), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "file_write error requested : 70000 wrote :0 to /dev/full (No space left on device)\n"
            "file_write error requested : 2 wrote :0 to /dev/full (No space left on device)\n");
}

TEST(AviFile, AFailedWriteSaysHowMuchReachedTheFile) {
  // In a child process with a file size limit of 100 bytes, so that a write gets part of the way. Its standard
  // output is a pipe, which the limit does not cut short.
  ScratchFolder scratch;
  const std::string path = scratch.file("limited.bin");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The size limit and the ignored signal stay in the child, so the test process and later tests
  // keep their own settings.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::dup2(pipeEnds[1], STDOUT_FILENO) < 0) ::_exit(2);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write at the limit fails with an error instead of ending the
    // process, so the child can report it.
    const struct rlimit limit = {100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    AviFile* file = aviFileOpen(path, kAviWriteBinary);
    const Bytes big(70000, 1);
    // Returns 0 although 100 bytes reached the file; only the message tells how far the write got.
    const int64_t written = aviFileWrite(file, big.data(), big.size());
    std::printf("|%lld|%d", static_cast<long long>(written), aviFileClose(file));
    // _exit does not flush standard output, so this must come first. It is used because it skips
    // the destructors and exit handlers that the child shares with its parent.
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string printed;
  char buffer[256];
  // Reads until the end of the pipe, which comes only once every write end is closed, the parent's
  // own included. Reading before waiting also keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells a child that could not set up its output, which exits with 2, from one that ran to the
  // end.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(printed, "file_write error requested : 70000 wrote :100 to " + path + " (File too large)\n|0|1");
  EXPECT_EQ(readFile(path).size(), 100u);
}

// Bytes 1 to 8 in memory order prove the low byte comes first; a round trip alone would also pass
// with the order reversed in both directions.
TEST(AviFile, LittleEndianValuesInMemory) {
  uint8_t bytes[8];
  putLe64(bytes, 0x0807060504030201ULL);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], i + 1);
  EXPECT_EQ(getLe64(bytes), 0x0807060504030201ULL);
  putLe32(bytes, 0xA1B2C3D4);
  EXPECT_EQ(getLe32(bytes), 0xA1B2C3D4u);
  EXPECT_EQ(bytes[0], 0xD4);
  putLe16(bytes, 0xBEEF);
  EXPECT_EQ(getLe16(bytes), 0xBEEF);
  EXPECT_EQ(bytes[0], 0xEF);
}
