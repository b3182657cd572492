// nubra_dec --format/--pp: every output format the decoder offers comes out of the harness, one picture per chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/common/program_run.h"
#include "tests/decoder/support/fixture_clips.h"

namespace {

TEST(PictureOutput, HarnessWritesEveryOutputFormat) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  const std::string clip = nubra::test::clipPath("intra_qcif");
  const auto source = nubra::test::loadClip("intra_qcif");
  const auto out = std::filesystem::temp_directory_path() / ("nubra_dec_format_" + std::to_string(::getpid()));
  // 176 × 144: planar 1.5 bytes per pixel, packed 2, 3 (rows padded to 4 bytes) or 4.
  const std::vector<std::pair<std::string, size_t>> formats{
      {"i420", 38016},   {"iyuv", 38016},  {"yv12", 38016},   {"yuy2", 50688},   {"uyvy", 50688},  {"rgb555", 50688},
      {"rgb565", 50688}, {"rgb24", 76032}, {"abgr24", 76032}, {"rgb32", 101376}, {"argb", 101376}, {"abgr32", 101376}};
  for (const auto& [name, bytes] : formats) {
    for (const char* pp : {"0", "60"}) {
      const auto run = runProgram(tool, {"--format", name, "--out", out.string(), "--pp", pp, clip}, ".");
      EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
      EXPECT_EQ(std::filesystem::file_size(out), bytes * source.chunks.size()) << name;
    }
  }
  std::filesystem::remove(out);
  EXPECT_EQ(runProgram(tool, {"--format", "yvyu", "--out", out.string(), clip}, ".").exitCode, 2);
  EXPECT_EQ(runProgram(tool, {"--format", "yuy2", clip}, ".").exitCode, 2);  // no file to write to
  EXPECT_EQ(runProgram(tool, {"--pp", "101", clip}, ".").exitCode, 2);
}

// A container header that disagrees with the stream's own size: the pictures take the stream's size, never the
// container's, so they equal those of the intact file, and a container that claims a vast picture costs no memory
// (the run's address space is capped far below such a picture).
TEST(PictureOutput, HarnessFollowsTheStreamSizeOverTheContainers) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  const std::string clip = nubra::test::clipPath("ip_cif");
  std::ifstream in(clip, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string tag = "strf";
  const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
  ASSERT_NE(at, bytes.end());
  const auto patched =
      std::filesystem::temp_directory_path() / ("nubra_dec_size_" + std::to_string(::getpid()) + ".avi");
  const uint64_t memoryLimit = 64ull << 20;
  const auto intact = runProgram(tool, {"--framemd5", clip}, ".", {}, 0, memoryLimit);
  EXPECT_EQ(intact.exitCode, 0);

  const int32_t sizes[][2] = {{176, 144}, {65535, 65535}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    std::vector<char> damaged = bytes;
    // The bitmap header follows the chunk size: its own size, then the width and the height.
    std::memcpy(&damaged[static_cast<size_t>(at - bytes.begin()) + 12], size, sizeof size);
    std::ofstream(patched, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
    for (const char* output : {"--framemd5", "--null"}) {
      const auto run = runProgram(tool, {output, patched.string()}, ".", {}, 0, memoryLimit);
      EXPECT_EQ(run.exitCode, 0) << output << ": " << run.err;
      if (std::string(output) == "--framemd5") {
        EXPECT_EQ(run.out, intact.out);
      }
      const std::string note = "352x288, not " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
      EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    }
  }
  std::filesystem::remove(patched);
}

}  // namespace
