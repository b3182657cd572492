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

// An output the kernel cannot move pages to (one opened for appending) gives the error with what was moved; the
// pipe queued after it is left alone with the same error, so that both pipes' bytes can be taken out through
// memory, in order.
TEST(PipeWriter, AnOutputThatRefusesThePipeGivesTheErrorAndLeavesTheBytes) {
  ScratchFolder folder;
  platform::UniqueFd out = openOutput(folder.file("out"), O_APPEND);
  platform::SplicePipe pipes[2];
  ASSERT_TRUE(pipes[0].open(1 << 16) && pipes[1].open(1 << 16));
  ASSERT_EQ(pipes[0].takeFromMemory("abc", 3), 3);
  ASSERT_EQ(pipes[1].takeFromMemory("de", 2), 2);
  platform::PipeWriter writer(out.get());
  writer.start(pipes[0], 3);
  writer.start(pipes[1], 2);
  const std::string expected[2] = {"abc", "de"};
  for (size_t i = 0; i < 2; ++i) {
    const platform::PipeWriter::Result result = writer.finish();
    EXPECT_EQ(result.moved, 0u);
    EXPECT_EQ(result.error, EINVAL);
    char left[4] = {};
    EXPECT_EQ(pipes[i].readOut(left, sizeof left), static_cast<int64_t>(expected[i].size()));
    EXPECT_EQ(std::string(left, expected[i].size()), expected[i]);
  }
}

}  // namespace
