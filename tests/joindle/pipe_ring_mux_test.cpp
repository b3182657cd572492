// A whole muxing run whose chunks travel through the ring of pipes and its writer thread for many laps; its program
// links no test allocator, so that it also runs under the thread checker.
#include "mux_run.h"
#include "read_back.h"
#include "test_files.h"
#include "tests/common/avi_records_builder.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace joindle_test;

// 25 frames a second of 200 to 300 KB each (runs shorter than a pipe, each its own), with an MP3 file as long whose
// frames the output holds between them: some 20 MB through a ring of 8 MB, and every byte must be its source's.
TEST(JoindlePipeRing, AWholeMuxThroughManyLapsOfThePipesKeepsEveryByte) {
  ScratchFolder folder;
  constexpr int kFrames = 80;
  avitest::AviLayout layout;
  layout.streams.push_back(avitest::videoStream());
  for (int f = 0; f < kFrames; ++f) {
    avitest::Bytes picture(static_cast<size_t>(200000 + f * 7919 % 100000), 0);
    for (size_t i = 0; i < picture.size(); i += 61) picture[i] = static_cast<uint8_t>(f + i);
    layout.chunks.push_back({"00dc", std::move(picture), f % 25 == 0 ? 0x10u : 0u});
  }
  const std::string video = folder.file("video.avi");
  writeFile(video, avitest::buildAvi(layout));

  // MPEG-1 Layer III at 128 kbit/s and 44.1 kHz: 417-byte frames of 1152 samples, each marked.
  std::vector<uint8_t> mp3;
  for (int f = 0; f < kFrames * 44100 / 25 / 1152; ++f) {
    std::vector<uint8_t> frame(417, static_cast<uint8_t>(f));
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90, frame[3] = 0x44;
    mp3.insert(mp3.end(), frame.begin(), frame.end());
  }
  const std::string audio = folder.file("audio.mp3");
  writeFile(audio, mp3);

  const std::string out = folder.file("out.pemu");
  const MuxRun run = mux({"-o", out, "-W", "1", "-v", video, "-a", audio});
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile to = readMuxed(out);
  const auto pictures = to.ofStream(0);
  ASSERT_EQ(pictures.size(), layout.chunks.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_TRUE(to.data(pictures[i]) == layout.chunks[i].data) << "frame " << i;
  }
  std::vector<uint8_t> frames;
  for (const MuxedChunk& c : to.ofStream(1)) {
    const std::vector<uint8_t> bytes = to.data(c);
    frames.insert(frames.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(frames == mp3);
  EXPECT_EQ(interleaveProblem(to), "");
}

}  // namespace
