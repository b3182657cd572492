// The AVI writer makes a file per subtitle track, and the reader's index look-ups walk whole files; both must
// stay cheap per call.
#include "avi/avi_reader.h"
#include "avi/avi_writer.h"
#include "platform/temp_file.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

AviStreamDescription subtitleStream() {
  AviStreamDescription d{};
  d.width = 720;
  d.height = 576;
  std::memcpy(d.eightCC, "pemuPMSB", 9);
  d.nameLength = 3;
  d.name = reinterpret_cast<const uint8_t*>("sub");
  return d;
}

// Creating and closing a writer: no index table is set up in advance.
void BM_WriterCreateAndCloseEmpty(benchmark::State& state) {
  const std::string folder = platform::createTempDirectory("pemu-avi-bench-");
  const std::string path = folder + "/empty.quib";
  const AviStreamDescription d = subtitleStream();
  for (auto _ : state) {
    AviWriter* writer = AviWriterCreate(path, 0, 0);
    int32_t stream;
    AviWriterAddSubtitleStream(writer, &stream, &d);
    benchmark::DoNotOptimize(AviWriterClose(writer));
  }
  platform::removeTree(folder);
}
BENCHMARK(BM_WriterCreateAndCloseEmpty)->Unit(benchmark::kMicrosecond);

// A subtitle track of Quib-sized packets.
void BM_WriterChunks(benchmark::State& state) {
  const std::string folder = platform::createTempDirectory("pemu-avi-bench-");
  const std::string path = folder + "/track.quib";
  const AviStreamDescription d = subtitleStream();
  const std::vector<uint8_t> packet(601, 0x5A);
  const int64_t chunks = state.range(0);
  for (auto _ : state) {
    AviWriter* writer = AviWriterCreate(path, 0, 0);
    int32_t stream;
    AviWriterAddSubtitleStream(writer, &stream, &d);
    for (int64_t i = 0; i < chunks; ++i)
      AviWriterWriteChunk(writer, stream, 0, packet.data(), static_cast<uint32_t>(packet.size()));
    benchmark::DoNotOptimize(AviWriterClose(writer));
  }
  state.SetItemsProcessed(state.iterations() * chunks);
  platform::removeTree(folder);
}
BENCHMARK(BM_WriterChunks)->Arg(5000)->Unit(benchmark::kMillisecond);

// Opening a clip and reading every idx1 entry, as the stream tracks' key-frame walk does.
void BM_ReaderOpenAndWalkIndex(benchmark::State& state) {
  const std::string path = std::string(PEMU_SHARED_MEDIA_DIR) + "/avi/audio_lead_6s.avi";
  AviReader* probe = aviin_open(path, 0);
  if (!probe) {
    state.SkipWithError("shared media not present");
    return;
  }
  aviin_close(probe);
  for (auto _ : state) {
    AviReader* reader = aviin_open(path, 0);
    int32_t n = 0, stream, kind;
    uint32_t size, key;
    while (aviin_get_index_entry(reader, n, &stream, &kind, &size, &key) == 0) ++n;
    benchmark::DoNotOptimize(n);
    aviin_close(reader);
  }
}
BENCHMARK(BM_ReaderOpenAndWalkIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
