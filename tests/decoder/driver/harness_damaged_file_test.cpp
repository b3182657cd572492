// nubra_dec on damaged AVI files: a video chunk that claims more bytes than its list and the file hold is refused
// before anything is sized by it, and the harness ends with exit 1 and a message naming the file, the chunk and its
// position; damage to what the harness does not read (the idx1 index, header counts) leaves the decode as it was.
// A picture size the decoder refuses and an input that is not a plain file end the run at once, with one message.
#include "tests/common/allocation_watch.h"
#include "tests/common/avi_records_builder.h"
#include "tests/common/damaged_avi.h"
#include "tests/common/program_run.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/stream_builder.h"
#include "tests/platform/test_folder.h"
#include "tools/nubra_dec/video_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace nubra {
namespace {

using avitest::AviDamage;

// The address space the harness may use for a small clip: what the decoder needs for its pictures and tables.
constexpr uint64_t kHarnessMemory = 64ull << 20;

struct WatchedRead {
  bool read = false;
  std::string error;
  size_t chunks = 0;
  size_t largestAllocation = 0;
};

WatchedRead readWatched(const std::string& path) {
  AllocationWatch watch;
  tools::VideoSource source;
  WatchedRead watched;
  watched.read = tools::readVideoSource(path, &source, &watched.error);
  watched.chunks = source.chunks.size();
  watched.largestAllocation = watch.largest();
  return watched;
}

TEST(NubraHarnessDamagedFile, ChunkSizesPastTheFileAreRefusedBeforeAnythingIsSizedByThem) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  ScratchFolder folder;
  const avitest::Bytes clean = avitest::readFile(test::clipPath("ip_cif"));
  const std::vector<AviDamage> cases = avitest::standardAviDamage(clean);
  ASSERT_FALSE(cases.empty());
  const std::string intact = folder.file("clean.avi");
  avitest::writeFile(intact, clean);
  const WatchedRead reference = readWatched(intact);
  ASSERT_TRUE(reference.read) << reference.error;
  const size_t bound = std::max(clean.size(), reference.largestAllocation);
  const ProgramRun intactRun = runProgram(tool, {"--framemd5", intact}, ".", {}, 0, kHarnessMemory);
  ASSERT_EQ(intactRun.exitCode, 0) << intactRun.err;

  const std::string path = folder.file("damaged.avi");
  for (const AviDamage& damage : cases) {
    SCOPED_TRACE(damage.what);
    avitest::writeFile(path, avitest::withDamage(clean, damage));
    const WatchedRead watched = readWatched(path);
    EXPECT_LE(watched.largestAllocation, bound);
    const ProgramRun run = runProgram(tool, {"--framemd5", path}, ".", {}, 0, kHarnessMemory);
    if (damage.field != AviDamage::Field::ChunkHeaderSize) {
      // The harness walks the chunk headers of the movie list; it reads neither idx1 nor those counts.
      EXPECT_TRUE(watched.read) << watched.error;
      EXPECT_EQ(watched.chunks, reference.chunks);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, intactRun.out);
      continue;
    }
    const std::string message = "damaged chunk 00dc at position " + std::to_string(damage.chunkPosition) + " of " +
                                path + ": it claims " + std::to_string(damage.value) +
                                " bytes, its list and the file hold ";
    EXPECT_FALSE(watched.read);
    EXPECT_EQ(watched.error.rfind(message, 0), 0u) << watched.error;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("nubra_dec: " + message, 0), 0u) << run.err;
  }
}

// A file cut short inside its movie list: a video chunk or a chunk header that cannot be read whole, and the harness
// says which.
TEST(NubraHarnessDamagedFile, AFileCutShortEndsWithExitOne) {
  ScratchFolder folder;
  const avitest::Bytes whole = avitest::readFile(test::clipPath("intra_qcif"));
  const std::vector<AviDamage> cases = avitest::standardAviDamage(whole);
  ASSERT_FALSE(cases.empty());
  const uint64_t chunk = cases.front().chunkPosition;
  const std::string path = folder.file("cut.avi");
  const std::pair<uint64_t, std::string> cuts[] = {
      {chunk + 100, "nubra_dec: damaged chunk 00dc at position " + std::to_string(chunk) + " of " + path},
      {chunk + 4, "nubra_dec: cannot read the chunk header at position " + std::to_string(chunk) + " of " + path +
                      " (the file holds " + std::to_string(chunk + 4) + " bytes)\n"},
  };
  for (const auto& [size, message] : cuts) {
    SCOPED_TRACE(size);
    avitest::writeFile(path, avitest::Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
    const ProgramRun run = runProgram(std::string(PEMU_TOOLS_DIR) + "/nubra_dec", {"--null", path}, ".");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
  }
}

// Every way out after the decoders exist ends with exit 1 and its message; in the sanitizer build the leak check
// at exit turns anything left unreleased into another exit status.
TEST(NubraHarnessDamagedFile, EarlyExitsReleaseTheDecodersAndSayWhy) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  ScratchFolder folder;
  const std::string clip = test::clipPath("intra_qcif");
  const std::string noPicture = folder.file("no_picture.m4v");
  avitest::writeFile(noPicture, avitest::Bytes(64, 0x55));
  const std::string unwritable = folder.file("missing/out");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--format", "i420", "--out", unwritable, clip}, "nubra_dec: cannot write " + unwritable + "\n"},
      {{"--yuv", unwritable, clip}, "nubra_dec: cannot write " + unwritable + "\n"},
      {{"--format", "rgb24", "--out", folder.file("out"), noPicture},
       "nubra_dec: no chunk of the stream gives its picture size\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = runProgram(tool, c.arguments, ".");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.message);
  }
}

// A picture file that cannot take every picture (here past a file-size cap, as on a full disk) is removed and the
// run fails, saying so once: a shortened file must not pass for the whole stream.
TEST(NubraHarnessDamagedFile, APictureFileThatCannotTakeEveryPictureIsRemoved) {
  const std::string clip = test::clipPath("intra_qcif");  // pictures of 38016 bytes
  ScratchFolder folder;
  const std::string output = folder.file("pictures");
  const std::vector<std::string> options[] = {{"--yuv", output}, {"--format", "i420", "--out", output}};
  for (std::vector<std::string> arguments : options) {
    SCOPED_TRACE(arguments[0]);
    arguments.push_back(clip);
    const ProgramRun run =
        runProgram(std::string(PEMU_TOOLS_DIR) + "/nubra_dec", arguments, ".", {}, /*fileSizeLimit=*/50000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "nubra_dec: cannot write " + output + "\n");
    EXPECT_TRUE(folder.names().empty());
  }
}

// A chunk the decoder refuses is named with the decoder's result, so that a failed run always says why.
TEST(NubraHarnessDamagedFile, AChunkTheDecoderRefusesIsNamed) {
  const std::string clip = std::string(PEMU_TEST_DATA_DIR) + "/avi/damaged_garbage_after_vol.avi";
  const ProgramRun run = runProgram(std::string(PEMU_TOOLS_DIR) + "/nubra_dec", {"--null", clip}, ".");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "nubra_dec: chunk 1 of " + clip + ": the decoder gave result 2\n");
}

// A codec-311 stream takes its picture size from its container: a damaged header may claim any size. The harness
// asks the decoder first and ends with one message when it refuses the size, before anything is decoded or sized by
// it, whatever it was asked to write, and leaves no picture file behind. It runs in little memory (no 6 GB picture
// for a 65535 x 65535 header), and so does an MPEG-4 stream whose VOL claims a size past the decoder's largest.
TEST(NubraHarnessDamagedFile, APictureSizeTheDecoderRefusesEndsTheRunAtOnce) {
  constexpr uint64_t kCap = 256ull << 20;
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/nubra_dec";
  ScratchFolder folder;
  const tools::VideoSource c311 = test::loadClip("c311_qvga");
  ASSERT_GE(c311.chunks.size(), 3u);
  auto c311File = [&](uint32_t width, uint32_t height) {
    avitest::AviLayout layout;
    layout.mainHeader.width = width;
    layout.mainHeader.height = height;
    layout.streams.push_back(avitest::videoStream("PEM3", "PEM3", width, height, 3));
    for (size_t i = 0; i < 3; ++i) layout.chunks.push_back({"00dc", c311.chunks[i], i == 0 ? 0x10u : 0u});
    const std::string path = folder.file("c311_" + std::to_string(width) + "x" + std::to_string(height) + ".avi");
    avitest::writeFile(path, avitest::buildAvi(layout));
    return path;
  };
  const std::string out = folder.file("pictures");
  const std::vector<std::vector<std::string>> outputs = {
      {"--headers"}, {"--framemd5"}, {"--format", "rgb32", "--out", out}};
  const std::string intact = c311File(320, 240);
  for (const auto& output : outputs) {
    std::vector<std::string> arguments = output;
    arguments.push_back(intact);
    const ProgramRun run = runProgram(tool, arguments, ".", {}, 0, kCap);
    EXPECT_EQ(run.exitCode, 0) << output[0] << " " << run.err;
  }
  std::remove(out.c_str());

  test::VolSpec vol;
  vol.width = 4096;
  vol.height = 4096;
  const std::string m4v = folder.file("large.m4v");
  avitest::writeFile(m4v, test::volAndVop(vol, test::VopSpec{}));
  const std::pair<std::string, std::string> refused[] = {
      {c311File(65535, 65535), "65535x65535"},
      {c311File(32768, 32768), "32768x32768"},
      {c311File(16384, 16384), "16384x16384"},
      {c311File(2049, 240), "2049x240"},
      {m4v, "4096x4096"},
  };
  for (const auto& [path, size] : refused) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(path + " " + output[0]);
      std::vector<std::string> arguments = output;
      arguments.push_back(path);
      const ProgramRun run = runProgram(tool, arguments, ".", {}, 0, kCap);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "nubra_dec: the decoder refuses pictures of " + size + "\n");
      EXPECT_EQ(folder.names().count("pictures"), 0u);
    }
  }
}

// Only plain files are read: a folder, a FIFO (which no one writes: opening it to read would wait for ever) and a
// device that never ends are refused before anything is read, with one message and exit 1.
TEST(NubraHarnessDamagedFile, AnInputThatIsNotAPlainFileIsRefused) {
  ScratchFolder folder;
  const std::string fifo = folder.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& input : {folder.path(), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(input);
    tools::VideoSource source;
    std::string error;
    EXPECT_FALSE(tools::readVideoSource(input, &source, &error));
    EXPECT_EQ(error, input + " is not a plain file");
    for (const char* output : {"--headers", "--null"}) {
      const ProgramRun run = runProgram(std::string(PEMU_TOOLS_DIR) + "/nubra_dec", {output, input}, ".");
      EXPECT_EQ(run.exitCode, 1) << output;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "nubra_dec: " + input + " is not a plain file\n");
    }
  }
}

}  // namespace
}  // namespace nubra
