#include "platform/splice_pipe.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace {

using scratch::contents;
using scratch::putFile;

// Pieces of a file and of memory leave the pipe in the order they entered it, at the output's position.
TEST(SplicePipe, FileAndMemoryPiecesReachTheFileInOrder) {
  ScratchFolder folder;
  putFile(folder.file("in"), "0123456789abcdef");
  platform::UniqueFd in(::open(folder.file("in").c_str(), O_RDONLY | O_CLOEXEC));
  platform::UniqueFd out(::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(in.valid() && out.valid());
  ASSERT_EQ(::write(out.get(), "head:", 5), 5);

  platform::SplicePipe pipe;
  ASSERT_TRUE(pipe.open(1 << 16));
  EXPECT_EQ(pipe.takeFromFile(in.get(), 4, 3), 3);  // "456"
  EXPECT_EQ(pipe.takeFromMemory("-", 1), 1);
  EXPECT_EQ(pipe.takeFromFile(in.get(), 14, 10), 2);  // "ef", cut at the end of the file
  EXPECT_EQ(pipe.takeFromFile(in.get(), 16, 4), 0);   // at the end: nothing
  EXPECT_EQ(pipe.moveToFile(out.get(), 6), 6u);
  EXPECT_EQ(contents(folder.file("out")), "head:456-ef");
  // Reading the source did not move its descriptor's position.
  EXPECT_EQ(::lseek(in.get(), 0, SEEK_CUR), 0);
}

// A full pipe is reported, not waited on; once emptied it takes bytes again.
TEST(SplicePipe, AFullPipeSaysSoAndTakesMoreOnceEmptied) {
  ScratchFolder folder;
  platform::UniqueFd out(::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  platform::SplicePipe pipe;
  ASSERT_TRUE(pipe.open(1 << 16));
  const std::string block(4096, 'x');
  size_t taken = 0;
  int64_t n = 0;
  while ((n = pipe.takeFromMemory(block.data(), block.size())) > 0) taken += static_cast<size_t>(n);
  EXPECT_EQ(n, -2);
  ASSERT_GT(taken, 0u);
  EXPECT_EQ(pipe.moveToFile(out.get(), taken), taken);
  EXPECT_EQ(pipe.takeFromMemory("y", 1), 1);
  EXPECT_EQ(pipe.moveToFile(out.get(), 1), 1u);
  EXPECT_EQ(contents(folder.file("out")), std::string(taken, 'x') + "y");
}

// An output the kernel cannot move pages to (here one opened for appending) refuses with EINVAL and leaves every
// byte in the pipe, where reading takes them out in order: what the muxing library falls back on.
TEST(SplicePipe, AnOutputThatRefusesThePipeLeavesItsBytesToBeRead) {
  ScratchFolder folder;
  putFile(folder.file("in"), "abcdef");
  platform::UniqueFd in(::open(folder.file("in").c_str(), O_RDONLY | O_CLOEXEC));
  platform::UniqueFd out(::open(folder.file("out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  platform::SplicePipe pipe;
  ASSERT_TRUE(pipe.open(1 << 16));
  ASSERT_EQ(pipe.takeFromMemory("<", 1), 1);
  ASSERT_EQ(pipe.takeFromFile(in.get(), 1, 4), 4);
  errno = 0;
  EXPECT_EQ(pipe.moveToFile(out.get(), 5), 0u);
  EXPECT_EQ(errno, EINVAL);
  char bytes[8] = {};
  EXPECT_EQ(pipe.readOut(bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "<bcde");
  EXPECT_EQ(contents(folder.file("out")), "");
}

}  // namespace
