#include "platform/pipe_writer.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace {

using scratch::contents;
using scratch::putFile;

platform::UniqueFd openOutput(const std::string& path, int extraFlags = 0) {
  return platform::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extraFlags, 0600));
}

// Two pipes take turns: one fills with pieces of a file and of memory while the thread writes the other. Every
// byte reaches the file once, in the order the pipes were handed over, and each finish counts its pipe's bytes.
TEST(PipeWriter, PipesHandedOverInTurnReachTheFileInOrder) {
  ScratchFolder folder;
  std::string source(300000, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  putFile(folder.file("in"), source);
  platform::UniqueFd in(::open(folder.file("in").c_str(), O_RDONLY | O_CLOEXEC));
  platform::UniqueFd out = openOutput(folder.file("out"));
  ASSERT_TRUE(in.valid() && out.valid());

  platform::SplicePipe pipes[2];
  ASSERT_TRUE(pipes[0].open(1 << 16) && pipes[1].open(1 << 16));
  std::string expected;
  platform::PipeWriter writer(out.get());
  EXPECT_EQ(writer.finish().moved, 0u);  // nothing handed over yet
  size_t handed = 0;
  for (size_t round = 0; round < 200; ++round) {
    platform::SplicePipe& pipe = pipes[round % 2];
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
    const platform::PipeWriter::Result before = writer.finish();
    EXPECT_EQ(before.moved, handed);
    EXPECT_EQ(before.error, 0);
    writer.start(pipe, filled);
    handed = filled;
  }
  EXPECT_EQ(writer.finish().moved, handed);
  EXPECT_EQ(writer.finish().moved, 0u);  // the result is given once
  EXPECT_EQ(contents(folder.file("out")), expected);
}

// Ending the writer lets the pipe it was handed reach the file first.
TEST(PipeWriter, EndingTheWriterLetsTheHandedPipeFinish) {
  ScratchFolder folder;
  platform::UniqueFd out = openOutput(folder.file("out"));
  platform::SplicePipe pipe;
  ASSERT_TRUE(pipe.open(1 << 16));
  const std::string bytes(40000, 'q');
  ASSERT_EQ(pipe.takeFromMemory(bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
  {
    platform::PipeWriter writer(out.get());
    writer.start(pipe, bytes.size());
  }
  EXPECT_EQ(contents(folder.file("out")), bytes);
}

// An output the kernel cannot move pages to (one opened for appending) gives the error with what was moved, and
// the bytes stay in the pipe for the caller to take out through memory.
TEST(PipeWriter, AnOutputThatRefusesThePipeGivesTheErrorAndLeavesTheBytes) {
  ScratchFolder folder;
  platform::UniqueFd out = openOutput(folder.file("out"), O_APPEND);
  platform::SplicePipe pipe;
  ASSERT_TRUE(pipe.open(1 << 16));
  ASSERT_EQ(pipe.takeFromMemory("abc", 3), 3);
  platform::PipeWriter writer(out.get());
  writer.start(pipe, 3);
  const platform::PipeWriter::Result result = writer.finish();
  EXPECT_EQ(result.moved, 0u);
  EXPECT_EQ(result.error, EINVAL);
  char left[4] = {};
  EXPECT_EQ(pipe.readOut(left, sizeof left), 3);
  EXPECT_EQ(std::string(left, 3), "abc");
}

}  // namespace
