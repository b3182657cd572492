// The muxing library against a plain copy of the same bytes: a synthetic 1 GB video file (25 frames a second,
// 64 KiB chunks, one key frame in 25) and an MP3 file of the same length, made once in a temporary folder. Muxing
// writes every chunk with its index entries and interleaves the two streams; the yardstick reads both files and
// writes them one after the other through a buffer of the same size. Memory stays flat while both run.
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/joindle.h"
#include "joindle/sources/elementary_audio.h"
#include "avi/chunk_builder.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFrames = 16384;
constexpr uint32_t kChunkBytes = 64 * 1024;
constexpr uint32_t kMp3FrameBytes = 417;  // 128 kbit/s at 44.1 kHz, no padding

class Inputs {
public:
  Inputs() : folder_(platform::createTempDirectory("joindle-bench-")) {
    writeVideo(folder_ + "/video.avi");
    writeAudio(folder_ + "/audio.mp3");
  }
  ~Inputs() { platform::removeTree(folder_); }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  const std::string& folder() const { return folder_; }

private:
  static void writeVideo(const std::string& path) {
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    avi::ChunkBuilder head;
    head.tag("RIFF");
    head.u32(0);
    head.tag("AVI ");
    const size_t hdrl = head.openList("hdrl");
    const size_t avih = head.openChunk("avih");
    head.u32(40000);
    head.zeros(8);
    head.u32(0x110);
    head.u32(kFrames);
    head.u32(0);
    head.u32(1);
    head.zeros(28);
    head.closeChunk(avih);
    const size_t strl = head.openList("strl");
    const size_t strh = head.openChunk("strh");
    head.tag("vids");
    head.tag("PEMU");
    head.zeros(12);
    head.u32(1);
    head.u32(25);
    head.u32(0);
    head.u32(kFrames);
    head.u32(kChunkBytes);
    head.u32(0xFFFFFFFF);
    head.zeros(12);
    head.closeChunk(strh);
    const size_t strf = head.openChunk("strf");
    head.u32(40);
    head.u32(1280);
    head.u32(720);
    head.u16(1);
    head.u16(24);
    head.tag("PM50");
    head.zeros(20);
    head.closeChunk(strf);
    head.closeChunk(strl);
    head.closeChunk(hdrl);
    head.tag("LIST");
    const uint64_t moviSize = 4 + uint64_t{kFrames} * (8 + kChunkBytes);
    head.u32(static_cast<uint32_t>(moviSize));
    const uint64_t moviType = head.size();
    head.tag("movi");
    platform::writeFully(fd.get(), head.bytes().data(), head.size());

    std::vector<uint8_t> chunk(8 + kChunkBytes);
    for (size_t i = 8; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 31);
    putLe32(chunk.data(), joindle::fourcc("00dc"));
    putLe32(chunk.data() + 4, kChunkBytes);
    avi::ChunkBuilder idx1;
    const size_t mark = idx1.openChunk("idx1");
    for (uint32_t i = 0; i < kFrames; ++i) {
      platform::writeFully(fd.get(), chunk.data(), chunk.size());
      idx1.tag("00dc");
      idx1.u32(i % 25 == 0 ? 0x10 : 0);
      idx1.u32(4 + i * (8 + kChunkBytes));
      idx1.u32(kChunkBytes);
    }
    idx1.closeChunk(mark);
    platform::writeFully(fd.get(), idx1.bytes().data(), idx1.size());
    uint8_t riffSize[4];
    putLe32(riffSize, static_cast<uint32_t>(moviType + moviSize + idx1.size() - 8));
    platform::writeFullyAt(fd.get(), riffSize, 4, 4);
    ::fsync(fd.get());  // written back now rather than while the runs are timed
  }

  static void writeAudio(const std::string& path) {
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    std::vector<uint8_t> frame(kMp3FrameBytes, 0);
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x44};
    std::copy(header, header + 4, frame.begin());
    const uint32_t frames = static_cast<uint32_t>(kFrames / 25.0 * 44100 / 1152);
    std::vector<uint8_t> block;
    for (uint32_t i = 0; i < frames; ++i) block.insert(block.end(), frame.begin(), frame.end());
    platform::writeFully(fd.get(), block.data(), block.size());
    ::fsync(fd.get());
  }

  std::string folder_;
};

const Inputs& inputs() {
  static Inputs files;
  return files;
}

void BM_CopySameBytes(benchmark::State& state) {
  const Inputs& in = inputs();
  const std::string out = in.path("copy.bin");
  std::vector<uint8_t> buffer(8u << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    platform::UniqueFd to(platform::openFile(out, platform::OpenMode::WriteTruncate));
    bytes = 0;
    for (const char* name : {"video.avi", "audio.mp3"}) {
      platform::UniqueFd from(platform::openFile(in.path(name), platform::OpenMode::ReadOnly));
      for (int64_t n; (n = platform::readFully(from.get(), buffer.data(), buffer.size())) > 0;) {
        platform::writeFully(to.get(), buffer.data(), static_cast<size_t>(n));
        bytes += n;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  platform::removeFile(out);
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Mux(benchmark::State& state) {
  const Inputs& in = inputs();
  const std::string out = in.path("out.pemu");
  const std::string video = in.path("video.avi");
  const std::string audio = in.path("audio.mp3");
  const char* argv[] = {"joindle.dll", "-o", out.c_str(), "-W", "1", "-v", video.c_str(), "-a", audio.c_str(), nullptr};
  for (auto _ : state) {
    if (joindle::runJoindle(9, argv, nullptr, nullptr) != 0) state.SkipWithError("the mux failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * platform::sizeOfPath(out));
  platform::removeFile(out);
}
BENCHMARK(BM_Mux)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The walk over the frames of an audio file that, after two frames, holds only headers that no frame follows, as a
// damaged or hostile file may: the time must grow with the size, not with its square.
void BM_FrameSearchThroughHostileData(benchmark::State& state) {
  const Inputs& in = inputs();
  const std::string path = in.path("hostile.mp3");
  const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x00};  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes
  std::vector<uint8_t> bytes;
  for (int frame = 0; frame < 2; ++frame) {
    bytes.insert(bytes.end(), header, header + 4);
    bytes.resize(bytes.size() + 413);
  }
  while (bytes.size() < static_cast<size_t>(state.range(0))) bytes.insert(bytes.end(), header, header + 4);
  {
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
    platform::writeFully(fd.get(), bytes.data(), bytes.size());
  }
  for (auto _ : state) {
    const auto stream = joindle::openElementaryAudio(path);
    joindle::SourceChunk chunk;
    int64_t frames = 0;
    for (auto cursor = stream->chunks(); cursor->next(chunk);) ++frames;
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  platform::removeFile(path);
}
BENCHMARK(BM_FrameSearchThroughHostileData)->Arg(45 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
