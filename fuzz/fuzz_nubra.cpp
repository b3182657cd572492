// Any sequence of chunks fed to the decoder core: one MPEG-4 instance and one codec-311 instance, both writing
// planar pictures into buffers of exactly the picture's size, so a write past the picture shows under ASan.
//
// Input: one set-up byte, then chunks, each a 16-bit little-endian length followed by that many bytes (the last
// chunk takes what is left; a lone last byte is ignored). Set-up bits: 0 the reorder mode, 1-2 the codec-311 picture
// size, 3 YV12 instead of I420. Seeds in fuzz/corpus/fuzz_nubra (the first chunks of the test clips):
//   build-fuzz/fuzz/fuzz_nubra -max_total_time=600 -rss_limit_mb=4096 fuzz/corpus/fuzz_nubra
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct PictureSize {
  int32_t width, height;
};

constexpr PictureSize k311Sizes[4] = {{176, 144}, {320, 240}, {64, 48}, {33, 17}};

// Pictures larger than this are passed over by the harness (the decoder still parses their headers): they only
// slow the search down.
constexpr int64_t kMaxPixels = 1920 * 1088;

void* create(int32_t codec, int32_t mode, uint32_t compression, PictureSize size) {
  void* instance = nullptr;
  nubra::DecInitParams params{codec, mode, 0, nullptr, nullptr};
  if (nubra::nubra(&instance, nubra::DEC_OPT_INIT, &params, nullptr) != nubra::DEC_OK) return nullptr;
  nubra::DecOutputFormat format{40, size.width, size.height, 1, 12, compression};
  nubra::nubra(instance, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
  return instance;
}

PictureSize sizeOf(void* instance) {
  const nubra::DecoderCore& c = *static_cast<nubra::DecoderInstance*>(instance)->core;
  return {c.width, c.height};
}

size_t planarBytes(PictureSize s) {
  if (s.width <= 0 || s.height <= 0) return 0;
  return size_t(s.width) * size_t(s.height) + 2 * size_t((s.width + 1) / 2) * size_t((s.height + 1) / 2);
}

// Decodes one chunk into an exact-size picture buffer; `size` is the picture size the chunk will leave.
void decode(void* instance, const uint8_t* chunk, uint32_t length, PictureSize size, std::vector<uint8_t>* out) {
  const bool render = int64_t(size.width) * size.height <= kMaxPixels && planarBytes(size) > 0;
  out->assign(render ? planarBytes(size) : 0, 0);
  std::vector<uint8_t> copy(chunk, chunk + length);  // exact size, so reads past the chunk show
  nubra::DecFrameParams frame{render ? out->data() : nullptr, copy.data(), length, render ? 1 : 0, 0, 0};
  nubra::DecFrameStats stats;
  nubra::nubra(instance, nubra::DEC_OPT_FRAME_STATS, &frame, &stats);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t setup = data[0];
  const int32_t mode = setup & 1;
  const PictureSize size311 = k311Sizes[(setup >> 1) & 3];
  const uint32_t compression = (setup & 8) ? nubra::decFourcc("YV12") : nubra::decFourcc("I420");
  void* mpeg4 = create(500, mode, compression, {176, 144});
  void* probe = create(500, mode, compression, {176, 144});  // learns the size a chunk leads to
  void* c311 = create(311, mode, compression, size311);
  std::vector<uint8_t> picture;
  size_t at = 1;
  while (at < size && mpeg4 && probe && c311) {
    if (size - at < 2) break;
    uint32_t length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
    at += 2;
    if (length > size - at) length = uint32_t(size - at);
    if (length == 0) continue;
    const uint8_t* chunk = data + at;
    at += length;
    nubra::DecFrameParams info{nullptr, chunk, length, 0, 0, 0};
    nubra::DecFrameInfo frameInfo;
    nubra::nubra(probe, nubra::DEC_OPT_FRAME_INFO, &info, &frameInfo);
    const PictureSize before = sizeOf(mpeg4), after = sizeOf(probe);
    decode(mpeg4, chunk, length, planarBytes(after) >= planarBytes(before) ? after : before, &picture);
    decode(c311, chunk, length, sizeOf(c311), &picture);
  }
  for (void* instance : {mpeg4, probe, c311})
    if (instance) nubra::nubra(instance, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  return 0;
}
