// The decoder on arbitrary chunks: an MPEG-4 instance and a codec-311 instance, both with planar output and
// post-processing, decode every chunk of the input and write the pictures. Whatever the bytes, a call must end
// with a result code, never a crash, a read or write outside its buffers, or an endless loop. Each picture buffer
// has exactly the size of the output format, so a write past it is caught; when a stream changes its size the
// MPEG-4 instance is refused the picture, and the harness then does what a player does: it asks for the new size,
// selects it and decodes the chunk again.
//
// Input: byte 0 holds the switches (bit 0 mode, bits 1-3 post-processing level in steps of 10, bit 4 the logo,
// bits 5-7 the noise strength), byte 1 the codec-311 picture size (one of eight), then chunks, each a 16-bit
// little-endian length followed by that many bytes (a short last chunk takes what is left).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/nubra.h"

namespace {

constexpr int kSizes311[8][2] = {{176, 144}, {352, 288}, {320, 240}, {16, 16},
                                 {48, 32},   {720, 480}, {18, 14},   {640, 360}};

// A planar picture of the given size, allocated to the byte.
struct Picture {
  std::unique_ptr<uint8_t[]> bytes;
  int width = 0, height = 0;
};

bool selectPicture(void* handle, int width, int height, Picture* picture) {
  if (width < 1 || height < 1) return false;
  nubra::DecOutputFormat format{40, width, height, 1, 12, nubra::decFourcc("I420")};
  if (nubra::nubra(handle, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr) != nubra::DEC_OK) return false;
  const size_t bytes = size_t(width) * height + 2 * size_t(width / 2) * (height / 2);
  picture->bytes.reset(new uint8_t[bytes]);
  picture->width = width;
  picture->height = height;
  return true;
}

void* createInstance(int codec, int mode, int logo, int ppLevel, int noise, int width, int height, Picture* picture) {
  nubra::DecInitParams params{codec, mode, logo, nullptr, nullptr};
  void* handle = nullptr;
  if (nubra::nubra(&handle, nubra::DEC_OPT_INIT, &params, nullptr) != 0) return nullptr;
  selectPicture(handle, width, height, picture);
  nubra::DecParameterRequest level{nubra::kParamPostProcessingLevel};
  nubra::DecParameterValue levelValue{{ppLevel, 0, 0}};
  nubra::nubra(handle, nubra::DEC_OPT_PARAMETER, &level, &levelValue);
  nubra::DecParameterRequest grain{nubra::kParamNoiseFilter};
  nubra::DecParameterValue grainValue{{noise, 0, 0}};
  nubra::nubra(handle, nubra::DEC_OPT_PARAMETER, &grain, &grainValue);
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int mode = data[0] & 1;
  const int ppLevel = ((data[0] >> 1) & 7) * 10;
  const int logo = (data[0] >> 4) & 1;
  const int noise = data[0] >> 5;
  const int* size311 = kSizes311[data[1] & 7];
  std::vector<std::vector<uint8_t>> chunks;
  size_t at = 2;
  while (at < size && chunks.size() < 64) {
    size_t length = data[at];
    if (at + 1 < size) length |= size_t(data[at + 1]) << 8;
    at = at + 2 < size ? at + 2 : size;
    if (length > size - at) length = size - at;
    chunks.emplace_back(data + at, data + at + length);
    at += length;
  }
  Picture pictures[2];
  void* instances[2] = {createInstance(500, mode, logo, ppLevel, noise, 176, 144, &pictures[0]),
                        createInstance(311, mode, logo, ppLevel, noise, size311[0], size311[1], &pictures[1])};
  for (int i = 0; i < 2; ++i) {
    void* handle = instances[i];
    if (!handle) continue;
    Picture& picture = pictures[i];
    for (auto& chunk : chunks) {
      nubra::DecFrameParams frame{picture.bytes.get(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
      if (nubra::nubra(handle, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr) != nubra::DEC_BAD_FORMAT) continue;
      nubra::DecFrameParams probe{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
      nubra::DecFrameInfo info{};
      if (nubra::nubra(handle, nubra::DEC_OPT_FRAME_INFO, &probe, &info) != nubra::DEC_OK) continue;
      if ((info.width == picture.width && info.height == picture.height) ||
          !selectPicture(handle, info.width, info.height, &picture)) {
        continue;
      }
      nubra::DecFrameParams again{picture.bytes.get(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
      nubra::nubra(handle, nubra::DEC_OPT_FRAME_STATS, &again, nullptr);
    }
    nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  }
  return 0;
}
