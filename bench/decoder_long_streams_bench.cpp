// Whole-decoder speed on long streams, and the decoder's start-up. Each clip of the shared benchmark media
// (../shared/media/bench) is made long: its video chunks repeated eight times into a new AVI file, written with
// the AVI library (its header codecs, chunk builder, file layer and index writer) and read back with its reader.
// Two families of benchmarks, at the top kernel level, with the decoder's own allocator, into planar I420
// pictures as a caller receives them:
//   LongStream/<clip>  decodes the whole long stream (2,400 pictures for a 300-picture clip);
//   StartUp/<clip>     creates an instance and decodes until the first picture reaches the caller (the clip's
//                      own chunks; the time of releasing the instance is not counted).
// Clips that are absent are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "avi/avi_file.h"
#include "avi/avi_structure.h"
#include "avi/chunk_writer.h"
#include "avi/fourcc.h"
#include "avi/header_chunks.h"
#include "avi/idx1.h"
#include "bench/bench_clip_files.h"
#include "decoder/decoder_instance.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "platform/temp_file.h"
#include "tools/nubra_dec/video_source.h"

namespace {

using nubra::dsp::KernelLevel;

constexpr int kRepeats = 8;

struct Clip {
  std::string name;
  nubra::tools::VideoSource shortStream;  // the clip as it is
  nubra::tools::VideoSource longStream;   // its chunks repeated, through the AVI file made of them
  int32_t codec = 500;
};

// The stream list of the first video stream of the file at `path` and its chunks in file order, each under the
// id it takes as stream 0 of a file of its own.
struct SourceChunk {
  uint32_t id;
  std::vector<uint8_t> data;
};

bool readSourceStream(const std::string& path, avi::StreamListChunks* stream, std::vector<SourceChunk>* chunks) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const int64_t fileSize = ::lseek(fd, 0, SEEK_END);
  avi::AviStructure structure;
  std::string detail;
  bool ok = avi::readAviStructure(fd, fileSize, structure, detail) == avi::StructureProblem::None;
  int video = -1;
  for (size_t n = 0; ok && n < structure.streams.size() && video < 0; ++n)
    if (structure.streams[n].header.type == fourccFromChars("vids")) video = int(n);
  ok = ok && video >= 0;
  if (ok) {
    *stream = structure.streams[size_t(video)];
    avi::MoviChunkWalker walker(fd, fileSize, structure.movies);
    avi::MoviChunkWalker::Chunk chunk;
    while (ok && walker.next(chunk)) {
      const uint32_t id = fourccFromChars(reinterpret_cast<const char*>(chunk.id));
      const int kind = chunkKind(id, 0);
      if (chunkStreamNumber(id, 0) != video || (kind != kChunkKindVideo && kind != kChunkKindUncompressed)) continue;
      SourceChunk copy{makeChunkId(0, kind, 0), std::vector<uint8_t>(chunk.size)};
      ok = ::pread(fd, copy.data.data(), chunk.size, off_t(chunk.dataPosition)) == ssize_t(chunk.size);
      chunks->push_back(std::move(copy));
    }
  }
  ::close(fd);
  return ok && !chunks->empty();
}

// Writes an AVI file of one video stream: the source's stream list (its length scaled) and its chunks `repeats`
// times over, with an idx1 index.
bool writeRepeatedStream(const std::string& path, const avi::StreamListChunks& source,
                         const std::vector<SourceChunk>& chunks, int repeats) {
  AviFile* file = aviFileOpen(path, kAviWriteText);
  if (!file) return false;
  uint32_t err = 0;
  const uint32_t frames = uint32_t(chunks.size()) * uint32_t(repeats);
  uint32_t largest = 0;
  for (const SourceChunk& chunk : chunks) largest = std::max(largest, uint32_t(chunk.data.size()));
  const int64_t riff = writeRiffHeader(fourccFromChars("AVI "), file, &err);

  avi::ChunkBuilder headers;
  const size_t hdrl = headers.openList("hdrl");
  AviMainHeader main{};
  main.microSecondsPerFrame = source.header.rate ? uint32_t(1000000ull * source.header.scale / source.header.rate) : 0;
  main.flags = 0x10;  // has an index
  main.totalFrames = frames;
  main.streams = 1;
  main.suggestedBufferSize = largest;
  avi::appendMainHeaderChunk(headers, main);
  const size_t strl = headers.openList("strl");
  AviStreamHeader streamHeader = source.header;
  streamHeader.length = frames;
  streamHeader.suggestedBufferSize = largest;
  avi::appendStreamHeaderChunk(headers, streamHeader);
  avi::appendDataChunk(headers, "strf", source.format.data(), source.format.size());
  headers.closeChunk(strl);
  headers.closeChunk(hdrl);
  if (aviFileWrite(file, headers.bytes().data(), headers.size()) != int64_t(headers.size())) err = 1;

  const int64_t movi = writeListHeader(fourccFromChars("movi"), file, &err);
  std::vector<AviIndexEntry> index;
  index.reserve(frames);
  for (int pass = 0; pass < repeats && !err; ++pass) {
    for (const SourceChunk& chunk : chunks) {
      char id[5];
      fourccToString(chunk.id, id);
      avi::ChunkBuilder one;
      avi::appendDataChunk(one, std::string_view(id, 4), chunk.data.data(), chunk.data.size());
      const int64_t position = aviFileTell(file);
      if (aviFileWrite(file, one.bytes().data(), one.size()) != int64_t(one.size())) err = 1;
      index.push_back({chunk.id, index.empty() ? 0x10u : 0u, position, uint32_t(chunk.data.size())});
    }
  }
  patchChunkSize(movi, file, &err);
  writeIdx1(file, index.data(), index.size(), movi, &err);
  patchChunkSize(riff, file, &err);
  return aviFileClose(file) == 0 && err == 0;
}

// The clip's chunks repeated into an AVI file in a private folder, read back by the AVI reader; the folder is
// removed afterwards.
bool makeLongStream(const std::string& path, int repeats, nubra::tools::VideoSource* longStream) {
  avi::StreamListChunks stream;
  std::vector<SourceChunk> chunks;
  if (!readSourceStream(path, &stream, &chunks)) return false;
  const std::string folder = platform::createTempDirectory("long_stream_bench");
  if (folder.empty()) return false;
  const std::string file = folder + "/long.avi";
  std::string message;
  const bool made = writeRepeatedStream(file, stream, chunks, repeats) &&
                    nubra::tools::readVideoSource(file, longStream, &message) &&
                    longStream->chunks.size() == chunks.size() * size_t(repeats);
  platform::removeTree(folder);
  return made;
}

struct Decoder {
  void* instance = nullptr;
  bool pictureShown = false;

  static void watch(void* context, const nubra::FrameEvent& event) {
    if (event.kind == nubra::FrameEvent::PictureShown) static_cast<Decoder*>(context)->pictureShown = true;
  }

  bool create(const Clip& clip, const nubra::tools::VideoSource& source) {
    nubra::DecInitParams params{clip.codec, 0, 0, nullptr, nullptr};
    if (nubra::nubra(&instance, nubra::DEC_OPT_INIT, &params, nullptr) != nubra::DEC_OK) return false;
    nubra::DecOutputFormat format{40, source.width, source.height, 1, 12, nubra::decFourcc("I420")};
    nubra::nubra(instance, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
    auto* decoder = static_cast<nubra::DecoderInstance*>(instance);
    decoder->trace = watch;
    decoder->traceContext = this;
    return true;
  }
  // Decodes one chunk into picture: true when the call succeeded.
  bool decode(const nubra::tools::Chunk& chunk, std::vector<uint8_t>* picture) {
    nubra::DecFrameParams frame{picture->data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
    return nubra::nubra(instance, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr) == nubra::DEC_OK;
  }
  ~Decoder() {
    if (instance) nubra::nubra(instance, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  }
};

size_t i420Bytes(const nubra::tools::VideoSource& source) {
  const size_t w = size_t(source.width), h = size_t(source.height);
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

void LongStream(benchmark::State& state, const Clip* clip) {
  nubra::dsp::forceKernelLevel(KernelLevel::IntegerSse);
  std::vector<uint8_t> picture(i420Bytes(clip->longStream));
  int64_t pictures = 0;
  for (auto _ : state) {
    Decoder decoder;
    if (!decoder.create(*clip, clip->longStream)) {
      state.SkipWithError("the decoder cannot be created");
      break;
    }
    pictures = 0;
    for (const auto& chunk : clip->longStream.chunks) pictures += decoder.decode(chunk, &picture) ? 1 : 0;
    benchmark::DoNotOptimize(picture.data());
  }
  nubra::dsp::clearForcedKernelLevel();
  state.counters["fps"] = benchmark::Counter(double(pictures * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pictures"] = double(pictures);
}

void StartUp(benchmark::State& state, const Clip* clip) {
  nubra::dsp::forceKernelLevel(KernelLevel::IntegerSse);
  std::vector<uint8_t> picture(i420Bytes(clip->shortStream));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      Decoder decoder;
      if (!decoder.create(*clip, clip->shortStream)) {
        state.SkipWithError("the decoder cannot be created");
        break;
      }
      for (const auto& chunk : clip->shortStream.chunks) {
        decoder.decode(chunk, &picture);
        if (decoder.pictureShown) break;
      }
      benchmark::DoNotOptimize(picture.data());
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  nubra::dsp::clearForcedKernelLevel();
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
    if (!nubra::tools::readVideoSource(file.string(), &clip.shortStream, &message)) continue;
    if (clip.shortStream.eightCC.find("PEM3") != std::string::npos) clip.codec = 311;
    if (!makeLongStream(file.string(), kRepeats, &clip.longStream)) {
      std::fprintf(stderr, "%s: the long stream could not be made: skipped\n", clip.name.c_str());
      continue;
    }
    clips().push_back(std::move(clip));
  }
  if (clips().empty())
    std::fprintf(stderr, "no benchmark clips in %s: the long-stream benchmarks are skipped\n",
                 bench::benchClipFolder().c_str());
  for (const Clip& clip : clips()) {
    benchmark::RegisterBenchmark(("LongStream/" + clip.name).c_str(), LongStream, &clip)->Unit(benchmark::kMillisecond);
  }
  for (const Clip& clip : clips()) {
    benchmark::RegisterBenchmark(("StartUp/" + clip.name).c_str(), StartUp, &clip)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
