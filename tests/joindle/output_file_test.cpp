// The output file's own ordering: pieces of source files and of memory, gathered in the pipes and written by the
// writer thread, reach the file in the order they were given, whatever path each took.
#include "joindle/output/output_file.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <string>

namespace {

using scratch::contents;
using scratch::putFile;

// Short runs of a source file between short writes, more than the pipes hold together between two patches, one run
// longer than a pipe, odd runs with their pad bytes, and patches of bytes written long before: the file holds every
// byte once, in order, with the patches in place, and the position counts every byte taken on.
TEST(OutputFile, RunsAndWritesReachTheFileInOrderThroughEveryPipe) {
  ScratchFolder folder;
  std::string source(3 << 20, '\0');
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 13 + (i >> 11));
  putFile(folder.file("source"), source);
  platform::UniqueFd in(::open(folder.file("source").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(in.valid());

  const std::string path = folder.file("out");
  std::string expected;
  expected.reserve(32 << 20);
  {
    joindle::OutputFile out(path, false);
    for (size_t round = 0; round < 400; ++round) {
      const std::string mark = "<" + std::string(round % 300, 'm') + std::to_string(round) + ">";
      out.write(mark.data(), mark.size());
      expected += mark;
      // Runs that do not follow each other in the source, each its own kernel copy; round 123's is longer than a
      // pipe.
      const size_t length = round == 123 ? (3u << 19) + 1 : 20000 + round * 7919 % 100000;
      const size_t from = round * 104729 % (source.size() - length);
      out.copyRange(in.get(), from, length, "source");
      expected.append(source, from, length);
      if (length & 1) {
        out.padByte();
        expected += '\0';
      }
      ASSERT_EQ(out.position(), expected.size());
      if (round == 200 || round == 399) {
        const std::string patch = "PATCH" + std::to_string(round);
        const uint64_t at = expected.size() / 3;
        out.patch(at, patch.data(), patch.size());
        expected.replace(at, patch.size(), patch);
      }
    }
    out.commit();
  }
  EXPECT_EQ(contents(path), expected);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"source", "out"}));
}

}  // namespace
