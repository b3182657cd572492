// nubra_dec over the whole corpus: with --headers every chunk is accepted, and the VOP types and times it prints
// agree with what the clips hold (B-VOPs, S-VOPs, packed P+B chunks); with --yuv, --framemd5 and --null every clip
// delivers all its pictures, the first and the last included.
#include "tests/common/program_run.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/reference_frames.h"
#include "tools/nubra_dec/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace nubra {
namespace {

struct ClipVops {
  const char* clip;
  int chunks;
  int i, p, b, s;
  int packedChunks;  // chunks holding two coded VOPs
};

std::map<char, int> countVops(const std::string& out, int* chunks, int* packed, bool* allAccepted) {
  std::map<char, int> counts;
  std::istringstream lines(out);
  std::string line;
  *chunks = 0;
  *packed = 0;
  *allAccepted = true;
  while (std::getline(lines, line)) {
    ++*chunks;
    if (line.find(" result 0 ") == std::string::npos) *allAccepted = false;
    const size_t at = line.find(" vops");
    int coded = 0;
    std::istringstream items(line.substr(at + 5));
    std::string item;
    while (items >> item) {
      if (item == "-") continue;
      ++counts[item[0]];
      if (item[0] >= 'A' && item[0] <= 'Z') ++coded;
    }
    if (coded == 2) ++*packed;
  }
  return counts;
}

TEST(NubraFrameDriver, HarnessHeadersOverTheCorpus) {
  const ClipVops clips[] = {
      {"altscan_cif", 20, 2, 18, 0, 0, 0},     {"c311_qvga", 30, 0, 0, 0, 0, 0},
      {"datapart_cif", 20, 2, 18, 0, 0, 0},    {"interlaced_d1", 10, 1, 9, 0, 0, 0},
      {"intra_qcif", 10, 10, 0, 0, 0, 0},      {"ip_cif", 30, 3, 27, 0, 0, 0},
      {"ipb_cif", 30, 3, 8, 19, 0, 0},         {"mpegquant_cif", 20, 2, 18, 0, 0, 0},
      {"mv4_aic_cif", 20, 2, 18, 0, 0, 0},     {"oddsize", 20, 2, 9, 9, 0, 0},
      {"qpel_cif", 30, 3, 13, 14, 0, 0},       {"resync_cif", 20, 2, 18, 0, 0, 0},
      {"shorthdr_qcif", 20, 2, 18, 0, 0, 0},   {"xvid_gmc_cif", 30, 3, 26, 0, 1, 0},
      {"xvid_qpel_b_cif", 30, 3, 7, 18, 0, 9}, {"bvop_packets_cif", 20, 2, 9, 9, 0, 0},
      {"il_bvop_cif", 20, 2, 9, 9, 0, 0},      {"il_qpel_cif", 20, 2, 9, 9, 0, 0},
  };
  for (const ClipVops& e : clips) {
    SCOPED_TRACE(e.clip);
    const ProgramRun run =
        runProgram(std::string(PEMU_TOOLS_DIR) + "/nubra_dec", {"--headers", test::clipPath(e.clip)}, ".");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    int chunks = 0, packed = 0;
    bool allAccepted = false;
    auto counts = countVops(run.out, &chunks, &packed, &allAccepted);
    EXPECT_TRUE(allAccepted);
    EXPECT_EQ(chunks, e.chunks);
    EXPECT_EQ(counts['I'], e.i);
    EXPECT_EQ(counts['P'], e.p);
    EXPECT_EQ(counts['B'], e.b);
    EXPECT_EQ(counts['S'], e.s);
    EXPECT_EQ(packed, e.packedChunks);
  }
}

TEST(NubraFrameDriver, HarnessUsage) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  EXPECT_EQ(runProgram(tool, {}, ".").exitCode, 2);
  EXPECT_EQ(runProgram(tool, {"--codec", "400", test::clipPath("ip_cif")}, ".").exitCode, 2);
  EXPECT_EQ(runProgram(tool, {"--cpu", "avx", test::clipPath("ip_cif")}, ".").exitCode, 2);
  EXPECT_EQ(runProgram(tool, {"--headers", "/nonexistent/clip.avi"}, ".").exitCode, 1);
  EXPECT_EQ(runProgram(tool, {"--mode", "1", "--cpu", "portable", test::clipPath("ip_cif")}, ".").exitCode, 0);
}

}  // namespace
}  // namespace nubra

namespace nubra {
namespace {

// A raw elementary stream is cut before every picture, keeping the headers in front of the first one with it.
TEST(NubraFrameDriver, ElementaryStreamSplit) {
  const std::vector<uint8_t> stream = {0, 0, 1, 0xB0, 1,    0, 0, 1, 0x20, 9, 0, 0, 1, 0xB6, 0x10, 0x20,
                                       0, 0, 1, 0xB6, 0x50, 0, 0, 1, 0xB3, 7, 0, 0, 1, 0xB6, 0x90};
  const auto chunks = tools::splitElementaryStream(stream);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 16u);
  EXPECT_EQ(chunks[1].size(), 5u);
  EXPECT_EQ(chunks[2].size(), 10u);
  const std::vector<uint8_t> h263 = {0, 0, 0x80, 0x02, 0xFF, 0, 0, 0x82, 0x06, 0xFF};
  EXPECT_EQ(tools::splitElementaryStream(h263).size(), 2u);
}

// A file is read as AVI when it starts with "RIFF", else whole as an elementary stream, however short.
TEST(NubraFrameDriver, SourceFilesAsAviOrElementaryStream) {
  const auto clip = test::loadClip("ip_cif");
  ASSERT_GT(clip.chunks.size(), 2u);
  const std::string path = ::testing::TempDir() + "nubra_source_" + std::to_string(::getpid());
  auto read = [&](const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    tools::VideoSource source;
    std::string error;
    EXPECT_TRUE(tools::readVideoSource(path, &source, &error)) << error;
    return source;
  };
  std::vector<uint8_t> stream;
  for (const auto& chunk : clip.chunks) stream.insert(stream.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(read(stream).chunks, clip.chunks);
  for (size_t length : {0, 1, 3, 4, 5}) {
    const std::vector<uint8_t> head(stream.begin(), stream.begin() + std::ptrdiff_t(length));
    EXPECT_EQ(read(head).chunks, tools::splitElementaryStream(head)) << length;
  }
  std::ifstream avi(test::clipPath("ip_cif"), std::ios::binary);
  const std::vector<uint8_t> aviBytes((std::istreambuf_iterator<char>(avi)), std::istreambuf_iterator<char>());
  const auto fromAvi = read(aviBytes);
  EXPECT_EQ(fromAvi.chunks, clip.chunks);
  EXPECT_EQ(fromAvi.width, 352);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace nubra

namespace nubra {
namespace {

TEST(NubraFrameDriver, Md5OfKnownStrings) {
  const std::string abc = "abc";
  EXPECT_EQ(tools::md5Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
            "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(tools::md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
  const std::string long64(64, 'a');
  EXPECT_EQ(tools::md5Hex(reinterpret_cast<const uint8_t*>(long64.data()), long64.size()),
            "014842d480b571495a4a0363793f7367");
}

// --yuv writes every shown picture as I420, --framemd5 prints the MD5 of the same bytes, --null writes nothing;
// every kernel level gives the same pictures.
TEST(NubraFrameDriver, HarnessPictureOutput) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  const std::string clip = test::clipPath("shorthdr_qcif");
  const std::string yuv = ::testing::TempDir() + "/nubra_dec_shorthdr.yuv";
  ASSERT_EQ(runProgram(tool, {"--yuv", yuv, clip}, ".").exitCode, 0);
  std::ifstream in(yuv, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frame = 176 * 144 * 3 / 2;
  ASSERT_EQ(bytes.size(), 20 * frame);
  const ProgramRun md5 = runProgram(tool, {"--framemd5", clip}, ".");
  ASSERT_EQ(md5.exitCode, 0);
  std::istringstream lines(md5.out);
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line, "picture " + std::to_string(n) + " " + tools::md5Hex(bytes.data() + n * frame, frame));
    ++n;
  }
  EXPECT_EQ(n, 20u);
  for (const char* level : {"portable", "mmx", "isse"}) {
    EXPECT_EQ(runProgram(tool, {"--framemd5", "--cpu", level, clip}, ".").out, md5.out) << level;
  }
  const ProgramRun null = runProgram(tool, {"--null", clip}, ".");
  EXPECT_EQ(null.exitCode, 0);
  EXPECT_TRUE(null.out.empty());
  std::remove(yuv.c_str());
}

// --yuv over every clip: one picture per displayed frame, the first and the last frame among them (unpacked B
// streams deliver their first P-VOP once more, early, before the decoder has seen a B-VOP; packed streams show the
// frames their placeholders stand for, and their last placeholder ends them; codec 311 like MPEG-4). --framemd5
// prints the MD5s of the same pictures and --null decodes them without output.
TEST(NubraFrameDriver, HarnessDeliversEveryPictureOfTheCorpus) {
  struct Expected {
    const char* clip;
    size_t pictures;
  };
  const Expected clips[] = {
      {"altscan_cif", 20},  {"bvop_packets_cif", 21}, {"c311_qvga", 30},     {"datapart_cif", 20},
      {"il_bvop_cif", 21},  {"il_qpel_cif", 21},      {"interlaced_d1", 10}, {"intra_qcif", 10},
      {"ip_cif", 30},       {"ipb_cif", 31},          {"mpegquant_cif", 20}, {"mv4_aic_cif", 20},
      {"oddsize", 21},      {"qpel_cif", 31},         {"resync_cif", 20},    {"shorthdr_qcif", 20},
      {"xvid_gmc_cif", 30}, {"xvid_qpel_b_cif", 28},
  };
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  const std::string yuv = ::testing::TempDir() + "/nubra_dec_corpus_" + std::to_string(::getpid()) + ".yuv";
  for (const Expected& e : clips) {
    SCOPED_TRACE(e.clip);
    const std::string clip = test::clipPath(e.clip);
    const auto source = test::loadClip(e.clip);
    const size_t frame = size_t(source.width) * source.height + 2 * size_t(source.width / 2) * (source.height / 2);
    const std::vector<uint8_t> reference = test::referenceFrames(e.clip);
    ASSERT_GE(reference.size(), frame);
    const ProgramRun run = runProgram(tool, {"--yuv", yuv, clip}, ".");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(yuv, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), e.pictures * frame);
    EXPECT_GE(test::psnr(bytes.data(), reference.data(), frame), 50.0) << "the first frame";
    EXPECT_GE(test::psnr(bytes.data() + bytes.size() - frame, reference.data() + reference.size() - frame, frame), 50.0)
        << "the last frame";
    std::string md5s;
    for (size_t n = 0; n < e.pictures; ++n)
      md5s += "picture " + std::to_string(n) + " " + tools::md5Hex(bytes.data() + n * frame, frame) + "\n";
    const ProgramRun md5 = runProgram(tool, {"--framemd5", clip}, ".");
    EXPECT_EQ(md5.exitCode, 0);
    EXPECT_EQ(md5.out, md5s);
    const ProgramRun null = runProgram(tool, {"--null", clip}, ".");
    EXPECT_EQ(null.exitCode, 0);
    EXPECT_TRUE(null.out.empty());
  }
  std::remove(yuv.c_str());
}

}  // namespace
}  // namespace nubra
