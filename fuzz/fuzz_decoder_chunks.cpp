// The decoder on arbitrary chunks: an MPEG-4 instance and a codec-311 instance, both with planar output and
// post-processing, decode every chunk of the input and write the pictures. Whatever the bytes, a call must end
// with a result code, never a crash, a read or write outside its buffers, or an endless loop.
//
// Input: byte 0 holds the switches (bit 0 mode, bits 1-3 post-processing level in steps of 10, bit 4 the logo,
// bits 5-7 the noise strength), byte 1 the codec-311 picture size (one of eight), then chunks, each a 16-bit
// little-endian length followed by that many bytes (a short last chunk takes what is left).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/nubra.h"

namespace {

constexpr int kMaxSide = 2048;
constexpr int kSizes311[8][2] = {{176, 144}, {352, 288}, {320, 240}, {16, 16},
                                 {48, 32},   {720, 480}, {18, 14},   {640, 360}};

void* createInstance(int codec, int mode, int logo, int ppLevel, int noise, int width, int height) {
  nubra::DecInitParams params{codec, mode, logo, nullptr, nullptr};
  void* handle = nullptr;
  if (nubra::nubra(&handle, nubra::DEC_OPT_INIT, &params, nullptr) != 0) return nullptr;
  nubra::DecOutputFormat format{40, width, height, 1, 12, nubra::decFourcc("I420")};
  nubra::nubra(handle, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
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
  // Room for the largest picture any VOL may declare.
  static std::vector<uint8_t> picture(size_t(kMaxSide) * kMaxSide * 3 / 2);
  void* instances[2] = {createInstance(500, mode, logo, ppLevel, noise, 176, 144),
                        createInstance(311, mode, logo, ppLevel, noise, size311[0], size311[1])};
  for (void* handle : instances) {
    if (!handle) continue;
    for (auto& chunk : chunks) {
      nubra::DecFrameParams frame{picture.data(), chunk.data(), uint32_t(chunk.size()), 1, 0, 0};
      nubra::nubra(handle, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr);
    }
    nubra::nubra(handle, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  }
  return 0;
}
