// The codec-311 picture layer: whole pictures of the 311 clip through the decoder's entry (skipped when the
// shared media are absent), and the border of one reference picture filled lazily for the predictions of a
// picture against padding the whole border.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decoder/c311/edge_emulation.h"
#include "decoder/c311/motion_vectors.h"
#include "decoder/nubra.h"

namespace {

// Reads the whole AVI file into memory and gathers the payloads of its video chunks in file order.
// If the file cannot be opened, data stays empty, the walk ends at once and the empty result makes
// the caller skip the benchmark.
std::vector<std::vector<uint8_t>> clipChunks() {
  std::ifstream in(std::string(PEMU_SHARED_MEDIA_DIR) + "/video/c311_qvga.avi", std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::vector<uint8_t>> chunks;
  // RIFF sizes are little-endian. There is no bounds check here: the loop condition below
  // guarantees the eight header bytes that the size is read from.
  const auto le32 = [&](size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
           uint32_t{data[at + 3]} << 24;
  };
  // The "movi" list holds the video chunks ("00dc") one after another.
  const auto walk = [&](auto&& self, size_t offset, size_t end) -> void {
    while (offset + 8 <= end) {
      const std::string id(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset) + 4);
      const size_t size = le32(offset + 4);
      // A size field that runs past the enclosing range is cut to it, so a truncated file yields a
      // short last chunk instead of a read beyond data.
      const size_t stop = std::min(end, offset + 8 + size);
      // A list has a four-byte type after its size, so its children start 12 bytes in, not 8. The
      // type itself is not looked at: every list is descended into.
      if (id == "RIFF" || id == "LIST")
        self(self, offset + 12, stop);
      else if (id.substr(2) == "dc")
        chunks.emplace_back(data.begin() + static_cast<long>(offset) + 8, data.begin() + static_cast<long>(stop));
      // Chunks are padded to an even length and the pad byte is not in the size: a size of 5
      // advances by 8 + 5 + 1 = 14.
      offset += 8 + size + (size & 1);
    }
  };
  walk(walk, 0, data.size());
  return chunks;
}

void BM_DecodeClip311(benchmark::State& state) {
  const auto chunks = clipChunks();
  if (chunks.empty()) {
    state.SkipWithError("shared media absent");
    return;
  }
  // One instance serves the whole run and is set up outside the timed loop, so only the frame
  // calls are measured.
  void* handle = nullptr;
  nubra::DecInitParams init{311, 0, 0, nullptr, nullptr};
  nubra::nubra(&handle, nubra::DEC_OPT_INIT, &init, nullptr);
  nubra::DecOutputFormat format{40, 320, 240, 1, 12, nubra::decFourcc("I420")};
  nubra::nubra(handle, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
  size_t n = 0;
  for (auto _ : state) {
    // The index wraps, so after the last chunk the same instance goes on with the first.
    auto& chunk = chunks[n++ % chunks.size()];
    nubra::DecFrameParams frame{nullptr, chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0, 0};
    benchmark::DoNotOptimize(nubra::nubra(handle, nubra::DEC_OPT_FRAME, &frame, nullptr));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
}
BENCHMARK(BM_DecodeClip311);

// A 320 x 240 reference with the decoder's borders.
struct Reference {
  static constexpr int kWidth = 320, kHeight = 240, kLumaStride = 352, kLumaRows = 272;
  // Luma takes 352 x 272 = 95744 bytes and each chroma plane a quarter of that, 143616 in all.
  // This member must stay declared before planes, whose initialiser takes pointers into it.
  std::vector<uint8_t> storage = std::vector<uint8_t>(kLumaStride * kLumaRows * 3 / 2, 128);
  // Each pointer addresses the first picture sample, past the border: 16 rows and columns for
  // luma, 8 for chroma. The offsets are 5648, 97160 and 121096. A copied Reference would still
  // point into the storage of the original.
  nubra::c311::PlaneSet planes{
      storage.data() + 16 * kLumaStride + 16, storage.data() + kLumaStride* kLumaRows + 8 * (kLumaStride / 2) + 8,
      storage.data() + kLumaStride* kLumaRows * 5 / 4 + 8 * (kLumaStride / 2) + 8, kLumaStride, kLumaStride / 2};
};

void BM_BorderLazyPerPicture(benchmark::State& state) {
  Reference reference;
  nubra::c311::PictureState picture;
  nubra::c311::setupPictureState(picture, Reference::kWidth, Reference::kHeight);
  // The fixed seed gives every run the same vectors.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> component(-8, 8);
  std::vector<nubra::c311::Vector311> vectors(static_cast<size_t>(picture.mbWidth * picture.mbHeight));
  for (auto& v : vectors) v = {static_cast<int16_t>(component(random)), static_cast<int16_t>(component(random))};
  for (auto _ : state) {
    // Each iteration stands for a new picture, so it must not start with the flags left by the
    // previous one.
    nubra::c311::clearEdgeFlags(picture.edgeDone);
    for (int row = 0; row < picture.mbHeight; ++row)
      for (int column = 0; column < picture.mbWidth; ++column) {
        const auto p = nubra::c311::predictionPositions(vectors[static_cast<size_t>(row * picture.mbWidth + column)],
                                                        column, row, Reference::kWidth, Reference::kHeight);
        nubra::c311::emulateEdges(picture.edgeDone, reference.planes, Reference::kWidth, Reference::kHeight, p.lumaX,
                                  p.lumaY, p.chromaX, p.chromaY);
      }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BorderLazyPerPicture);

// Repeats the edge samples outwards. The origin must have border bytes free on both sides of each
// row and border rows free above and below.
void padPlane(uint8_t* origin, int stride, int width, int height, int border) {
  for (int y = 0; y < height; ++y) {
    std::memset(origin + y * stride - border, origin[y * stride], static_cast<size_t>(border));
    std::memset(origin + y * stride + width, origin[y * stride + width - 1], static_cast<size_t>(border));
  }
  // Runs after the side borders are filled, because it copies rows 0 and height - 1 with their
  // sides included; that is what gives the corners their values. For luma a copy is 320 + 2 * 16 =
  // 352 bytes, a full stride.
  for (int y = 1; y <= border; ++y) {
    std::memcpy(origin - y * stride - border, origin - border, static_cast<size_t>(width + 2 * border));
    std::memcpy(origin + (height - 1 + y) * stride - border, origin + (height - 1) * stride - border,
                static_cast<size_t>(width + 2 * border));
  }
}

void BM_BorderFullPadding(benchmark::State& state) {
  Reference reference;
  for (auto _ : state) {
    padPlane(reference.planes.y, reference.planes.lumaStride, Reference::kWidth, Reference::kHeight, 16);
    padPlane(reference.planes.u, reference.planes.chromaStride, Reference::kWidth / 2, Reference::kHeight / 2, 8);
    padPlane(reference.planes.v, reference.planes.chromaStride, Reference::kWidth / 2, Reference::kHeight / 2, 8);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BorderFullPadding);

}  // namespace
