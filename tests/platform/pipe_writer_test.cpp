#include "platform/pipe_writer.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <deque>
#include <string>

namespace {

using scratch::contents;
using scratch::putFile;

platform::UniqueFd openOutput(const std::string& path, int extraFlags = 0) {
  return platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extraFlags, 0600));
}

// Four pipes in a ring: one fills with pieces of a file and of memory while the thread writes the ones handed over
// before it. Every byte reaches the file once, in the order the pipes were handed over, and each finish gives the
// oldest pipe's count.
TEST(PipeWriter, PipesHandedOverInTurnReachTheFileInOrder) {
  ScratchFolder folder;
  std::string source(300000, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  putFile(folder.file("in"), source);
  platform::UniqueFd in(::open(folder.file("in").c_str(), O_RDONLY | O_CLOEXEC));
  platform::UniqueFd out = openOutput(folder.file("out"));
  ASSERT_TRUE(in.valid() && out.valid());

  constexpr size_t kRing = 4;
  platform::SplicePipe pipes[kRing];
  for (platform::SplicePipe& pipe : pipes) ASSERT_TRUE(pipe.open(1 << 16));
  std::string expected;
  platform::PipeWriter writer(out.get());
  EXPECT_EQ(writer.finish().moved, 0u);  // nothing handed over yet
  std::deque<size_t> handed;
  const auto finishOldest = [&] {
    const platform::PipeWriter::Result result = writer.finish();
    EXPECT_EQ(result.moved, handed.front());
    EXPECT_EQ(result.error, 0);
    handed.pop_front();
  };
  for (size_t round = 0; round < 200; ++round) {
    // The pipe to fill must be written out first.
    if (handed.size() == kRing) finishOldest();
    platform::SplicePipe& pipe = pipes[round % kRing];
    const std::string mark = "<" + std::to_string(round) + ">";
    const size_t from = round * 1237 % (source.size() - 20000);
    const size_t length = 1 + round * 97 % 20000;
    size_t filled = 0;
    ASSERT_EQ(pipe.takeFromMemory(mark.data(), mark.size()), static_cast<int64_t>(mark.size()));
    filled += mark.size();
    while (filled < mark.size() + length) {
      const int64_t n = pipe.takeFromFile(in.get(), static_cast<int64_t>(from + filled - mark.size()),
                                          mark.size() + length - filled);
      ASSERT_GT(n, 0);
      filled += static_cast<size_t>(n);
    }
    expected += mark + source.substr(from, length);
    writer.start(pipe, filled);
    handed.push_back(filled);
  }
  while (!handed.empty()) finishOldest();
  EXPECT_EQ(writer.finish().moved, 0u);  // each result is given once
  EXPECT_EQ(contents(folder.file("out")), expected);
}

// Ending the writer with pipes queued lets the move in progress finish and leaves the rest: the file holds whole
// pipes, the first ones, in order.
TEST(PipeWriter, EndingTheWriterLeavesWholePipesInOrder) {
  ScratchFolder folder;
  platform::UniqueFd out = openOutput(folder.file("out"));
  platform::SplicePipe pipes[3];
  std::string all;
  {
    platform::PipeWriter writer(out.get());
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(pipes[i].open(1 << 16));
      const std::string bytes(40000, static_cast<char>('q' + i));
      ASSERT_EQ(pipes[i].takeFromMemory(bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
      writer.start(pipes[i], bytes.size());
      all += bytes;
    }
  }
  const std::string written = contents(folder.file("out"));
  EXPECT_EQ(written.size() % 40000, 0u);
  EXPECT_EQ(written, all.substr(0, written.size()));
}

// An output the kernel cannot move pages to (one opened for appending) gives the error with what was moved, and
// every pipe queued after the refused one is left untouched with the same error, so that their bytes can be taken
// out through memory, in order: also one queued once the output would take pipes again.
TEST(PipeWriter, PipesQueuedAfterARefusedOneAreLeftWithItsError) {
  ScratchFolder folder;
  platform::UniqueFd out = openOutput(folder.file("out"), O_APPEND);
  const std::string bytes[3] = {"abc", "de", "fghi"};
  platform::SplicePipe pipes[3];
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(pipes[i].open(1 << 16));
    ASSERT_EQ(pipes[i].takeFromMemory(bytes[i].data(), bytes[i].size()), static_cast<int64_t>(bytes[i].size()));
  }
  platform::PipeWriter writer(out.get());
  writer.start(pipes[0], bytes[0].size());
  writer.start(pipes[1], bytes[1].size());
  platform::PipeWriter::Result result = writer.finish();
  EXPECT_EQ(result.moved, 0u);
  EXPECT_EQ(result.error, EINVAL);
  // The output takes pipes from now on; the writer must not.
  ASSERT_EQ(::fcntl(out.get(), F_SETFL, 0), 0);
  writer.start(pipes[2], bytes[2].size());
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) result = writer.finish();
    EXPECT_EQ(result.moved, 0u) << i;
    EXPECT_EQ(result.error, EINVAL) << i;
    char left[8] = {};
    EXPECT_EQ(pipes[i].readOut(left, sizeof left), static_cast<int64_t>(bytes[i].size())) << i;
    EXPECT_EQ(std::string(left, bytes[i].size()), bytes[i]);
  }
  EXPECT_EQ(contents(folder.file("out")), "");
}

}  // namespace
