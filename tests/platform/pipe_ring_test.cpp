#include "platform/pipe_ring.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace {

using scratch::contents;
using scratch::putFile;

constexpr size_t kPipe = platform::PipeRing::kPipeBytes;

// A source file whose bytes differ from one position to the next, and a descriptor to read it.
struct Source {
  explicit Source(const ScratchFolder& folder, size_t size) : bytes(size, '\0') {
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
    putFile(folder.file("source"), bytes);
    fd.reset(::open(folder.file("source").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd.valid());
  }
  std::string bytes;
  platform::UniqueFd fd;
};

platform::UniqueFd openOutput(const std::string& path, int extraFlags = 0) {
  return platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extraFlags, 0600));
}

// Feeds the ring `rounds` pieces: a mark from memory, then a range of the source (some longer than a pipe), with a
// drain now and then. Gives what the file must hold after them; stops at the first piece the ring does not take
// whole, after writing the rest of that piece to the file itself, as a caller does.
std::string feed(platform::PipeRing& ring, const Source& source, int out, size_t rounds) {
  std::string expected;
  expected.reserve(rounds * kPipe / 4);
  for (size_t round = 0; round < rounds; ++round) {
    const std::string mark = "<" + std::string(round % 500, 'm') + std::to_string(round) + ">";
    const size_t length = round % 10 == 9 ? kPipe + 4097 : 1 + round * 104729 % (kPipe / 3);
    const size_t from = round * 7919 % (source.bytes.size() - length);
    expected += mark;
    expected.append(source.bytes, from, length);
    const int64_t sent = ring.takeFromMemory(mark.data(), mark.size());
    EXPECT_GE(sent, 0);
    int64_t taken = 0;
    if (sent == static_cast<int64_t>(mark.size())) {
      taken = ring.takeFromFile(source.fd.get(), static_cast<int64_t>(from), length);
      EXPECT_GE(taken, 0);
      if (taken == static_cast<int64_t>(length)) {
        if (round % 37 == 36) {
          EXPECT_TRUE(ring.drain());
        }
        continue;
      }
    }
    // The ring stopped taking bytes: what it holds goes first, then the rest of this piece.
    EXPECT_FALSE(ring.takesBytes());
    EXPECT_TRUE(ring.drain());
    const std::string rest =
        sent < static_cast<int64_t>(mark.size())
            ? mark.substr(static_cast<size_t>(sent)) + source.bytes.substr(from, length)
            : source.bytes.substr(from + static_cast<size_t>(taken), length - static_cast<size_t>(taken));
    EXPECT_EQ(::write(out, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    return expected;
  }
  EXPECT_TRUE(ring.drain());
  return expected;
}

// Pieces of a file and of memory, three times what the ring holds, at the output's own position: every byte
// reaches the file once, in the order taken, and the ring goes on taking bytes.
TEST(PipeRing, BytesReachTheFileInOrderLapAfterLap) {
  ScratchFolder folder;
  const Source source(folder, 3 * kPipe);
  platform::UniqueFd out = openOutput(folder.file("out"));
  ASSERT_EQ(::write(out.get(), "head:", 5), 5);
  std::string expected = "head:";
  {
    platform::PipeRing ring(out.get());
    expected += feed(ring, source, out.get(), 100);
    EXPECT_TRUE(ring.takesBytes());
    ASSERT_GT(expected.size(), 3 * platform::PipeRing::kPipes * kPipe);
  }
  EXPECT_EQ(contents(folder.file("out")), expected);
}

// An output that refuses pipes (one opened for appending) is found out when a pipe must be free again (a full
// ring) or at the latest when the ring is drained: the refused pipe and every one handed over after it reach the
// file through memory, in order; the piece being taken stops there, and the ring takes nothing more.
TEST(PipeRing, AnOutputThatRefusesPipesGetsEveryByteHeldThroughMemoryInOrder) {
  for (const size_t rounds : {5, 200}) {
    SCOPED_TRACE(rounds);
    ScratchFolder folder;
    const Source source(folder, 3 * kPipe);
    platform::UniqueFd out = openOutput(folder.file("out"), O_APPEND);
    platform::PipeRing ring(out.get());
    const std::string expected = feed(ring, source, out.get(), rounds);
    EXPECT_FALSE(ring.takesBytes());
    EXPECT_EQ(ring.takeFromMemory("x", 1), 0);
    EXPECT_EQ(ring.takeFromFile(source.fd.get(), 0, 10), 0);
    EXPECT_TRUE(ring.drain());
    const std::string written = contents(folder.file("out"));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// A source whose pages the kernel cannot take (here a folder) stops the ring taking bytes, but what it holds still
// goes to the file.
TEST(PipeRing, ASourceWithoutPagesStopsTheRingButWhatItHoldsIsWritten) {
  ScratchFolder folder;
  const Source source(folder, 100000);
  platform::UniqueFd out = openOutput(folder.file("out"));
  platform::UniqueFd notPages(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  platform::PipeRing ring(out.get());
  ASSERT_EQ(ring.takeFromMemory("<", 1), 1);
  ASSERT_EQ(ring.takeFromFile(source.fd.get(), 10, 90000), 90000);
  EXPECT_EQ(ring.takeFromFile(notPages.get(), 0, 10), 0);
  EXPECT_FALSE(ring.takesBytes());
  EXPECT_EQ(ring.takeFromMemory(">", 1), 0);
  EXPECT_TRUE(ring.drain());
  EXPECT_EQ(contents(folder.file("out")), "<" + source.bytes.substr(10, 90000));
}

// Failures are told apart: a source without bytes where they are asked for, and an output that cannot be written.
TEST(PipeRing, AMissingSourceByteAndAnUnwritableOutputAreReported) {
  ScratchFolder folder;
  const Source source(folder, 1000);
  {
    platform::UniqueFd out = openOutput(folder.file("out"));
    platform::PipeRing ring(out.get());
    EXPECT_EQ(ring.takeFromFile(source.fd.get(), 1000, 1), -2);
  }
  {
    platform::UniqueFd out(::open(folder.file("source").c_str(), O_RDONLY | O_CLOEXEC));
    platform::PipeRing ring(out.get());
    ASSERT_EQ(ring.takeFromFile(source.fd.get(), 0, 1000), 1000);
    errno = 0;
    EXPECT_FALSE(ring.drain());
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(contents(folder.file("source")), source.bytes);
}

}  // namespace
