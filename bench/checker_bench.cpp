// A certification run over a long file must cost little beyond decoding the file's video once, and its memory
// must stay bounded whatever the file's length. The long file is the bench clip's movie data repeated until it
// is a few hundred megabytes long; the clips come from ../shared/media/bench and the benchmarks skip without them.
#include "avi/avi_reader.h"
#include "avi/movie_chunks.h"
#include "checker/certification_run.h"
#include "checker/nubra_decoder.h"
#include "decoder/nubra.h"
#include "platform/temp_file.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kClip = PEMU_SHARED_MEDIA_DIR "/bench/bench_720p.avi";
constexpr uint64_t kLongFileBytes = 300ull << 20;

struct Chunk {
  std::string id;
  std::vector<uint8_t> data;
  uint32_t flags;
};

void putLe32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the movie list's data begin: after the first "LIST" whose type is "movi".
int64_t movieDataPosition(const std::vector<uint8_t>& bytes) {
  for (size_t at = 12; at + 12 <= bytes.size(); ++at) {
    if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                   "LIST") &&
        std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                   bytes.begin() + static_cast<std::ptrdiff_t>(at) + 12, "movi")) {
      return static_cast<int64_t>(at) + 12;
    }
  }
  return -1;
}

// The clip's header bytes up to its movie data, and its chunks with their key flags.
bool readClip(std::vector<uint8_t>* head, std::vector<Chunk>* chunks) {
  std::vector<uint8_t> start(1 << 20);
  {
    std::ifstream in(kClip, std::ios::binary);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
  }
  const int64_t moviData = movieDataPosition(start);
  AviReader* reader = moviData > 0 ? aviin_open(kClip, 0) : nullptr;
  if (!reader) return false;
  std::vector<uint8_t> buffer(4000000);
  for (int32_t n = 0;; ++n) {
    int32_t kind = 0, stream = 0;
    uint32_t size = static_cast<uint32_t>(buffer.size());
    char id[5] = {};
    if (aviin_read_next_chunk(reader, &kind, &stream, buffer.data(), &size, id) != 0) break;
    int32_t s = 0, k = 0;
    uint32_t indexSize = 0, key = 0;
    aviin_get_index_entry(reader, n, &s, &k, &indexSize, &key);
    chunks->push_back({id, std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), key});
  }
  aviin_close(reader);
  head->assign(start.begin(), start.begin() + moviData);
  return true;
}

// The folder of the long file, removed when the program ends.
struct LongFileFolder {
  std::string path;
  ~LongFileFolder() {
    if (!path.empty()) platform::removeTree(path);
  }
};

// Writes the long file once per process: the clip's headers, its chunks over and over, and an idx1 of them all.
const std::string& longFile() {
  static LongFileFolder folderOwner;
  static std::string path;
  if (!path.empty()) return path;
  std::vector<uint8_t> head;
  std::vector<Chunk> chunks;
  if (!readClip(&head, &chunks) || chunks.empty()) return path;
  const std::string folder = platform::createTempDirectory("pemu-checker-bench-");
  folderOwner.path = folder;
  const std::string file = folder + "/long.avi";
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> index;
  uint64_t moviBytes = 4;
  while (moviBytes < kLongFileBytes) {
    for (const Chunk& c : chunks) {
      std::vector<uint8_t> entry(16);
      std::copy(c.id.begin(), c.id.end(), entry.begin());
      putLe32At(entry, 4, c.flags);
      putLe32At(entry, 8, static_cast<uint32_t>(moviBytes));
      putLe32At(entry, 12, static_cast<uint32_t>(c.data.size()));
      index.insert(index.end(), entry.begin(), entry.end());
      std::vector<uint8_t> header(8);
      std::copy(c.id.begin(), c.id.end(), header.begin());
      putLe32At(header, 4, static_cast<uint32_t>(c.data.size()));
      out.write(reinterpret_cast<const char*>(header.data()), 8);
      out.write(reinterpret_cast<const char*>(c.data.data()), static_cast<std::streamsize>(c.data.size()));
      if (c.data.size() & 1) out.put('\0');
      moviBytes += 8 + c.data.size() + (c.data.size() & 1);
    }
  }
  std::vector<uint8_t> idx1Header(8);
  std::copy_n("idx1", 4, idx1Header.begin());
  putLe32At(idx1Header, 4, static_cast<uint32_t>(index.size()));
  out.write(reinterpret_cast<const char*>(idx1Header.data()), 8);
  out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
  out.close();
  // The RIFF and movi sizes of the whole file.
  std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
  const uint64_t fileSize = std::filesystem::file_size(file);
  auto writeAt = [&](uint64_t at, uint32_t value) {
    std::vector<uint8_t> bytes(4);
    putLe32At(bytes, 0, value);
    patch.seekp(static_cast<std::streamoff>(at));
    patch.write(reinterpret_cast<const char*>(bytes.data()), 4);
  };
  writeAt(4, static_cast<uint32_t>(fileSize - 8));
  writeAt(head.size() - 8, static_cast<uint32_t>(moviBytes));
  path = file;
  return path;
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The whole check of the long file: both passes, every chunk read, the VBV, window and audio checks.
void BM_CheckLongFile(benchmark::State& state) {
  const std::string& path = longFile();
  if (path.empty()) {
    state.SkipWithError("bench clip not found");
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  const long before = peakResidentKiB();
  for (auto _ : state) {
    vettle::RunOptions options;
    options.path = path;
    options.profile = "HD";
    options.out = sink;
    options.makeDecoder = vettle::makeNubraDecoder;
    vettle::CheckSummary summary;
    benchmark::DoNotOptimize(vettle::runCertificationCheck(options, summary));
  }
  std::fclose(sink);
  state.counters["fileMiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peakRssGrowthMiB"] = static_cast<double>(peakResidentKiB() - before) / 1024;
}
BENCHMARK(BM_CheckLongFile)->Unit(benchmark::kMillisecond)->Iterations(1);

// Decoding the long file's video once, every video chunk through the decoder's full decode.
void BM_DecodeLongFileVideoOnce(benchmark::State& state) {
  const std::string& path = longFile();
  if (path.empty()) {
    state.SkipWithError("bench clip not found");
    return;
  }
  std::vector<uint8_t> buffer(2000000);
  for (auto _ : state) {
    AviReader* reader = aviin_open(path, 0);
    void* handle = nullptr;
    nubra::DecInitParams init{500, 0, 0, nullptr, nullptr};
    nubra::nubra(&handle, nubra::DEC_OPT_INIT, &init, nullptr);
    for (;;) {
      int32_t kind = 0, stream = 0;
      uint32_t size = static_cast<uint32_t>(buffer.size());
      if (aviin_read_next_chunk(reader, &kind, &stream, buffer.data(), &size, nullptr) != 0) break;
      if (kind != kChunkKindVideo) continue;
      nubra::DecFrameParams frame{nullptr, buffer.data(), size, 0, 0, 0};
      benchmark::DoNotOptimize(nubra::nubra(handle, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr));
    }
    nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
    aviin_close(reader);
  }
}
BENCHMARK(BM_DecodeLongFileVideoOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
