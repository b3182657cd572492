// Whole-decoder speed: decodes every clip of the shared benchmark media (../shared/media/bench) into planar I420
// pictures, at the portable and the top kernel level, and reports pictures per second and the decoder's peak bytes
// of memory (everything it takes through its allocator). Clips that are absent are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clip_files.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "tools/nubra_dec/video_source.h"

namespace {

using nubra::dsp::KernelLevel;

// Counts the bytes the decoder holds; each block carries its size in a 64-byte head, so blocks stay aligned.
struct MemoryCount {
  int64_t current = 0;
  int64_t peak = 0;
};
MemoryCount memory;
// Serves as both the head's size and the alignment, so the pointer handed out is 64-byte aligned
// too.
constexpr size_t kHead = 64;

void* countingMalloc(size_t size) {
  // aligned_alloc wants a multiple of the alignment, so head and size are rounded up together: 100
  // bytes become 192, the head plus 128. Only the requested 100 are counted.
  auto* raw = static_cast<uint8_t*>(std::aligned_alloc(kHead, (size + kHead + kHead - 1) / kHead * kHead));
  if (!raw) return nullptr;
  *reinterpret_cast<size_t*>(raw) = size;
  memory.current += int64_t(size);
  if (memory.current > memory.peak) memory.peak = memory.current;
  return raw + kHead;
}

// Takes only blocks from countingMalloc, since it steps back to the head to find the size; null is
// ignored.
void countingFree(void* block) {
  if (!block) return;
  auto* raw = static_cast<uint8_t*>(block) - kHead;
  memory.current -= int64_t(*reinterpret_cast<size_t*>(raw));
  std::free(raw);
}

struct Clip {
  std::string name;
  nubra::tools::VideoSource source;
  // main changes this to 311 for clips whose code contains PEM3.
  int32_t codec = 500;
};

// Decodes the whole clip once; the number of pictures delivered.
int64_t decodeClip(const Clip& clip, std::vector<uint8_t>* picture) {
  nubra::DecInitParams params{clip.codec, 0, 0, countingMalloc, countingFree};
  void* instance = nullptr;
  // The -1 keeps a failed creation apart from a clip that delivered no pictures.
  if (nubra::nubra(&instance, nubra::DEC_OPT_INIT, &params, nullptr) != nubra::DEC_OK) return -1;
  const int32_t w = clip.source.width, h = clip.source.height;
  nubra::DecOutputFormat format{40, w, h, 1, 12, nubra::decFourcc("I420")};
  nubra::nubra(instance, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
  // Chroma dimensions round up for odd sizes: 5 x 3 needs 15 + 2 * 3 * 2 = 27 bytes.
  picture->resize(size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2));
  int64_t pictures = 0;
  for (const auto& chunk : clip.source.chunks) {
    nubra::DecFrameParams frame{picture->data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
    // Counts the calls that return DEC_OK; a chunk that fails is passed over and decoding goes on.
    if (nubra::nubra(instance, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr) == nubra::DEC_OK) ++pictures;
  }
  nubra::nubra(instance, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  return pictures;
}

// Times whole passes over the clip, each with the creation and release of its own instance. The
// forced kernel level outlasts the loop, so it is cleared afterwards, also when the loop is left
// early.
void DecodeClip(benchmark::State& state, const Clip* clip, KernelLevel level) {
  nubra::dsp::forceKernelLevel(level);
  std::vector<uint8_t> picture;
  int64_t pictures = 0;
  // Restarts the count, so the peak belongs to this run alone and not to an earlier clip or level.
  memory = {};
  for (auto _ : state) {
    pictures = decodeClip(*clip, &picture);
    if (pictures < 0) {
      state.SkipWithError("the decoder cannot be created");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(picture.data());
  }
  nubra::dsp::clearForcedKernelLevel();
  // The total over all iterations is divided by the measured time: 300 pictures in 10 iterations
  // over 2 seconds give 1500.
  state.counters["fps"] = benchmark::Counter(double(pictures * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pictures"] = double(pictures);
  state.counters["peak_bytes"] = double(memory.peak);
}

std::vector<Clip>& clips() {
  static std::vector<Clip> list;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> files = bench::benchClipFiles();
  clips().reserve(files.size());
  for (const auto& file : files) {
    Clip clip;
    std::string message;
    clip.name = file.stem().string();
    // An unreadable clip is dropped and its message is not printed.
    if (!nubra::tools::readVideoSource(file.string(), &clip.source, &message)) continue;
    if (clip.source.eightCC.find("PEM3") != std::string::npos) clip.codec = 311;
    clips().push_back(std::move(clip));
  }
  if (clips().empty())
    std::fprintf(stderr, "no benchmark clips in %s: the clip benchmarks are skipped\n",
                 bench::benchClipFolder().c_str());
  // The benchmarks keep pointers to the list's elements, so registration waits until the list is
  // complete; adding or removing clips after this could leave them dangling.
  for (const Clip& clip : clips()) {
    benchmark::RegisterBenchmark(("DecodeClip/" + clip.name + "/portable").c_str(), DecodeClip, &clip,
                                 KernelLevel::Portable)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeClip/" + clip.name + "/isse").c_str(), DecodeClip, &clip,
                                 KernelLevel::IntegerSse)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
