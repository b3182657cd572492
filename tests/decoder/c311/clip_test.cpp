// Decodes the codec-311 clip chunk by chunk with the picture layer and compares every picture with the frames an
// independent decoder produced from the same stream (decompressed from tests/data/video/c311_qvga.yuv.xz): every
// plane of every frame must agree at 50 dB or better, at every kernel level. A wrong code, escape rule, vector
// or rounding choice drops some frame far below that.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "decoder/c311/picture.h"
#include "decoder/decoder_instance.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "tests/decoder/c311/bordered_picture.h"
#include "tests/decoder/support/reference_frames.h"

namespace nubra::c311 {
namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& data, size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t{data[at + 3]} << 24);
}

// The payloads of the "##dc"/"##db" chunks, in file order, walking RIFF and LIST containers.
void collectVideoChunks(const std::vector<uint8_t>& data, size_t offset, size_t end,
                        std::vector<std::vector<uint8_t>>& out) {
  while (offset + 8 <= end) {
    const std::string id(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset) + 4);
    const size_t size = le32(data, offset + 4);
    const size_t payloadEnd = std::min(end, offset + 8 + size);
    if (id == "RIFF" || id == "LIST") {
      collectVideoChunks(data, offset + 12, payloadEnd, out);
    } else if (std::isdigit(static_cast<unsigned char>(id[0])) && std::isdigit(static_cast<unsigned char>(id[1])) &&
               (id.substr(2) == "dc" || id.substr(2) == "db")) {
      out.emplace_back(data.begin() + static_cast<long>(offset) + 8, data.begin() + static_cast<long>(payloadEnd));
    }
    offset += 8 + size + (size & 1);
  }
}

double psnr(const uint8_t* decoded, int stride, const uint8_t* reference, int width, int height) {
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = decoded[y * stride + x] - reference[y * width + x];
      sum += d * d;
    }
  const double mse = sum / (width * height);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

constexpr int kWidth = 320, kHeight = 240;
constexpr size_t kFrameSize = kWidth * kHeight * 3 / 2;

// The clip's chunks and its reference frames, loaded once for the suite.
struct Clip {
  std::vector<std::vector<uint8_t>> chunks;
  std::vector<uint8_t> frames;
};

const Clip& clip() {
  static const Clip loaded = [] {
    Clip c;
    const std::string dir = std::string(PEMU_TEST_DATA_DIR) + "/video/";
    const std::vector<uint8_t> avi = readFile(dir + "c311_qvga.avi");
    collectVideoChunks(avi, 0, avi.size(), c.chunks);
    c.frames = test::referenceFrames("c311_qvga");
    return c;
  }();
  return loaded;
}

struct PlanePsnr {
  double y, u, v;
};

PlanePsnr comparePicture(const PlaneSet& p, size_t n) {
  const uint8_t* expected = clip().frames.data() + n * kFrameSize;
  return {psnr(p.y, p.lumaStride, expected, kWidth, kHeight),
          psnr(p.u, p.chromaStride, expected + kWidth * kHeight, kWidth / 2, kHeight / 2),
          psnr(p.v, p.chromaStride, expected + kWidth * kHeight * 5 / 4, kWidth / 2, kHeight / 2)};
}

TEST(Nubra311Clip, EveryFrameAgreesWithTheReferenceAtFiftyDecibels) {
  const auto& chunks = clip().chunks;
  ASSERT_EQ(chunks.size(), 30u);
  ASSERT_EQ(clip().frames.size(), chunks.size() * kFrameSize);

  for (dsp::KernelLevel level : {dsp::KernelLevel::Portable, dsp::KernelLevel::Mmx, dsp::KernelLevel::IntegerSse}) {
    SCOPED_TRACE(static_cast<int>(level));
    const dsp::DecoderKernelTable& kernels = dsp::decoderKernels(level);
    PictureState state;
    setupPictureState(state, kWidth, kHeight);
    testing::BorderedPicture pictures[2] = {testing::BorderedPicture(kWidth, kHeight),
                                            testing::BorderedPicture(kWidth, kHeight)};
    int current = 0;
    alignas(16) int16_t block[64];
    bitstream::BitReader reader{};
    int pPictures = 0, rounded = 0;
    double worst = 99.0;
    for (size_t n = 0; n < chunks.size(); ++n) {
      bitstream::initBitReader(reader, chunks[n].data(), static_cast<uint32_t>(chunks[n].size()));
      StreamBits bits{reader};
      ASSERT_EQ(parsePictureHeader(state, bits), 0) << "picture " << n;
      if (state.codingType == 1) {
        ++pPictures;
        rounded += state.roundingType;
      }
      const PictureTargets targets{pictures[current].planes, pictures[1 - current].planes};
      decodePicture(state, bits, targets, kernels, block);
      // Each picture parses to its end: what is left is the byte padding.
      EXPECT_GE(bits.bitsLeft(), 0) << "picture " << n;
      EXPECT_LT(bits.bitsLeft(), 8) << "picture " << n;

      const auto [y, u, v] = comparePicture(pictures[current].planes, n);
      worst = std::min({worst, y, u, v});
      EXPECT_GE(y, 50.0) << "picture " << n << " luminance";
      EXPECT_GE(u, 50.0) << "picture " << n << " U";
      EXPECT_GE(v, 50.0) << "picture " << n << " V";
      current = 1 - current;
    }
    RecordProperty("worst_psnr_level" + std::to_string(static_cast<int>(level)), std::to_string(worst));
    // The clip's I-pictures set the rounding toggle, so its P-pictures alternate the rounding.
    EXPECT_GT(pPictures, 0);
    EXPECT_GT(rounded, 0);
    EXPECT_LT(rounded, pPictures);
  }
}

// The same clip through the decoder's entry: an instance for codec 311, the picture size from the output
// format, one frame call per chunk; after each call the decoded picture is the forward reference.
TEST(Nubra311Clip, DecodesThroughTheEntry) {
  const auto& chunks = clip().chunks;
  ASSERT_EQ(clip().frames.size(), chunks.size() * kFrameSize);
  void* handle = nullptr;
  DecInitParams init{311, 0, 0, nullptr, nullptr};
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &init, nullptr), DEC_OK);
  DecOutputFormat format{40, kWidth, kHeight, 1, 12, decFourcc("I420")};
  ASSERT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
  std::vector<uint8_t> output(kFrameSize);
  auto* instance = static_cast<DecoderInstance*>(handle);
  for (size_t n = 0; n < chunks.size(); ++n) {
    DecFrameParams frame{output.data(), chunks[n].data(), static_cast<uint32_t>(chunks[n].size()), 1, 0, 0};
    ASSERT_EQ(nubra(handle, DEC_OPT_FRAME, &frame, nullptr), DEC_OK) << "picture " << n;
    const DecoderCore& c = *instance->core;
    EXPECT_EQ(c.vopCodingType, chunks[n][0] >> 6) << "picture " << n;
    // The macroblock kinds reach the decoder's map: all intra in I-pictures, some inter or skipped in P-pictures.
    int intra = 0;
    for (int y = 0; y < kHeight / 16; ++y)
      for (int x = 0; x < kWidth / 16; ++x) intra += c.mbTypeMap.at(x, y) == 3 ? 1 : 0;
    if (c.vopCodingType == 0)
      EXPECT_EQ(intra, kWidth * kHeight / 256) << "picture " << n;
    else
      EXPECT_LT(intra, kWidth * kHeight / 256) << "picture " << n;
    const PicturePlanes& decoded = instance->forwardReference;
    const auto [y, u, v] = comparePicture({decoded.y, decoded.u, decoded.v, c.lumaStride, c.chromaStride}, n);
    EXPECT_GE(y, 50.0) << "picture " << n << " luminance";
    EXPECT_GE(u, 50.0) << "picture " << n << " U";
    EXPECT_GE(v, 50.0) << "picture " << n << " V";
  }
  EXPECT_EQ(nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
}

// The checker's road: no output format, so no picture size. Every chunk is still taken and nothing is decoded.
TEST(Nubra311Clip, WithoutAPictureSizeEveryChunkIsTaken) {
  const auto& chunks = clip().chunks;
  void* handle = nullptr;
  DecInitParams init{311, 0, 0, nullptr, nullptr};
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &init, nullptr), DEC_OK);
  for (size_t n = 0; n < chunks.size(); ++n) {
    DecFrameParams frame{nullptr, chunks[n].data(), static_cast<uint32_t>(chunks[n].size()), 0, 0, 0};
    EXPECT_EQ(nubra(handle, DEC_OPT_FRAME, &frame, nullptr), DEC_OK) << "picture " << n;
    DecHeaderFields fields{};
    nubraHeaderFields(handle, &fields);
    EXPECT_EQ(fields.headerStatus, 2) << "picture " << n;
  }
  EXPECT_EQ(nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
}

// Damaged input: chunks cut short, bytes flipped and plain noise decode to some picture without reading or
// writing outside the decoder's buffers (the suite also runs under the address sanitizer).
TEST(Nubra311Clip, DamagedChunksDecodeWithoutHarm) {
  const auto& chunks = clip().chunks;
  void* handle = nullptr;
  DecInitParams init{311, 0, 0, nullptr, nullptr};
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &init, nullptr), DEC_OK);
  DecOutputFormat format{40, kWidth, kHeight, 1, 12, decFourcc("I420")};
  ASSERT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
  std::vector<uint8_t> output(kFrameSize);
  std::mt19937 random(28);
  // Damaged intra blocks print their warning; keep the test log readable.
  ::testing::internal::CaptureStdout();
  for (int round = 0; round < 3; ++round) {
    for (size_t n = 0; n < chunks.size(); ++n) {
      std::vector<uint8_t> chunk = chunks[n];
      if (round == 0) chunk.resize(chunk.size() / 3);
      if (round == 1)
        for (size_t i = 1; i < chunk.size(); i += 97) chunk[i] ^= static_cast<uint8_t>(random());
      if (round == 2)
        for (size_t i = 1; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(random());
      DecFrameParams frame{output.data(), chunk.data(), static_cast<uint32_t>(chunk.size()), 1, 0, 0};
      EXPECT_EQ(nubra(handle, DEC_OPT_FRAME, &frame, nullptr), DEC_OK) << "round " << round << " picture " << n;
    }
  }
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Warning: blockIntra_311: event index = "),
            std::string::npos);
  EXPECT_EQ(nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
}

}  // namespace
}  // namespace nubra::c311
