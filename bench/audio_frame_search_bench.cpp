// The walk over the frames of an audio file that, after two frames, holds only headers that no frame follows, as a
// damaged or hostile file may: the time must grow with the size, not with its square.
#include "joindle/sources/elementary_audio.h"
#include "platform/file.h"
#include "platform/temp_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_FrameSearchThroughHostileData(benchmark::State& state) {
  const std::string folder = platform::createTempDirectory("joindle-bench-");
  const std::string path = folder + "/hostile.mp3";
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
  platform::removeTree(folder);
}
BENCHMARK(BM_FrameSearchThroughHostileData)->Arg(45 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
