// DEC_OPT_OUTPUT_FORMAT: which formats are accepted and what they select.
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/fixture_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nubra {
namespace {

struct FormatCase {
  uint32_t compression;
  uint16_t bitCount;
  int32_t width, height;
  int resultNull;      // query without an instance
  int resultInstance;  // selection on an instance
  int32_t outputKind;  // after a successful selection
  int32_t yuv;
  int32_t direction;
};

TEST(NubraOutputFormat, FormatTable) {
  const FormatCase cases[] = {
      {decFourcc("YUY2"), 16, 320, -240, 0, 0, 2, 1, 1},
      {decFourcc("UYVY"), 16, 320, 240, 0, 0, 2, 1, 1},
      {decFourcc("I420"), 12, 320, 240, 0, 0, 0, 1, 1},
      {decFourcc("IYUV"), 12, 320, 240, 0, 0, 0, 1, 1},
      {decFourcc("YV12"), 12, 320, 240, 0, 0, 0, 1, -1},
      {kCompressionRgb, 16, 320, 240, 0, 0, 2, 0, -1},
      {kCompressionRgb, 24, 320, -240, 0, 0, 3, 0, 1},
      {kCompressionRgb, 32, 320, 240, 0, 0, 4, 0, -1},
      {decFourcc("ARGB"), 8, 320, 240, 0, 0, 4, 0, -1},
      {kCompressionBitFields, 16, 320, 240, 0, 0, 2, 0, -1},
      {decFourcc("ABGR"), 24, 320, 240, 0, 0, 3, 0, -1},
      {decFourcc("ABGR"), 32, 320, 240, 0, 0, 4, 0, -1},
      {decFourcc("ABGR"), 16, 320, 240, 0, DEC_BAD_ARGUMENT, -1, 0, 1},
      {decFourcc("USER"), 0, 320, 240, 0, 0, -1, 0, 1},
      {decFourcc("YVYU"), 16, 320, 240, DEC_BAD_ARGUMENT, DEC_BAD_ARGUMENT, -1, 0, 1},
      {kCompressionRgb, 8, 320, 240, DEC_BAD_ARGUMENT, DEC_BAD_ARGUMENT, -1, 0, 1},
      {decFourcc("YUY2"), 16, 320, 0, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      {decFourcc("YUY2"), 16, 0, 240, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      // Sizes past the largest picture (2048 on either side) are refused before anything is sized by them.
      {decFourcc("I420"), 12, 2048, -2048, 0, 0, 0, 1, 1},
      {decFourcc("I420"), 12, 2049, 240, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      {kCompressionRgb, 32, 320, -2049, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      {decFourcc("USER"), 0, 320, 2049, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      {decFourcc("USER"), 0, 65535, 65535, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
      {decFourcc("YUY2"), 16, 320, INT32_MIN, DEC_BAD_FORMAT, DEC_BAD_FORMAT, -1, 0, 1},
  };
  for (const FormatCase& c : cases) {
    DecOutputFormat format{40, c.width, c.height, 1, c.bitCount, c.compression};
    EXPECT_EQ(nubra(nullptr, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), c.resultNull) << c.compression;
    void* handle = nullptr;
    ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), 0);
    EXPECT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), c.resultInstance) << c.compression;
    const DecoderCore& core = *static_cast<DecoderInstance*>(handle)->core;
    EXPECT_EQ(core.outputKind, c.outputKind) << c.compression << " " << c.bitCount;
    if (c.resultInstance == 0) {
      EXPECT_EQ(core.yuvOutputFormat, c.yuv);
      EXPECT_EQ(core.outputDirection, c.direction) << c.compression << " " << c.bitCount;
      EXPECT_EQ(core.width, c.width);
      EXPECT_EQ(core.height, c.height < 0 ? -c.height : c.height);
    }
    nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
  }
}

// A conversion creates the picture buffers for the selected size and reports success.
TEST(NubraOutputFormat, ConvertCreatesBuffersAndSucceeds) {
  void* handle = nullptr;
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), 0);
  DecOutputFormat format{40, 32, 16, 1, 12, decFourcc("USER")};
  ASSERT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
  uint8_t source[32 * 16 * 3 / 2] = {};
  DecConvertParams convert{nullptr, source, 0, 1, 0};
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, &convert, nullptr), DEC_OK);
  EXPECT_EQ(static_cast<DecoderInstance*>(handle)->buffersExist, 1);
  convert.source = nullptr;
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, &convert, nullptr), DEC_BAD_ARGUMENT);
  convert.enable = 0;
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, &convert, nullptr), DEC_OK);
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);

  // Too large a picture is refused when it is selected, and the size selected before stays.
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), 0);
  ASSERT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &format, nullptr), 0);
  DecOutputFormat large{40, 2050, 16, 1, 12, decFourcc("USER")};
  EXPECT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &large, nullptr), DEC_BAD_FORMAT);
  const DecoderCore& core = *static_cast<DecoderInstance*>(handle)->core;
  EXPECT_EQ(core.width, 32);
  EXPECT_EQ(core.height, 16);
  DecConvertParams convertAfter{nullptr, source, 0, 1, 0};
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, &convertAfter, nullptr), DEC_OK);
  EXPECT_EQ(static_cast<DecoderInstance*>(handle)->bufferWidth, 32);
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
}

// The caller's picture is as large as its output format says; a stream of another size must not be written into
// it. Each step decodes one chunk into a buffer of exactly the format's size (with a guard band behind it) and
// expects either a written picture or result 2 with the buffer untouched.
struct SizeStep {
  int32_t formatWidth, formatHeight;  // 0: keep the format selected before
  size_t chunk;                       // index of the chunk; kDropChunk for a one-byte drop chunk
  int render;
  int expected;
};

constexpr size_t kDropChunk = ~size_t(0);
constexpr uint8_t kFill = 0xA5;
constexpr size_t kGuard = 64;

size_t planarBytes(int32_t width, int32_t height) {
  return size_t(width) * height + 2 * size_t(width / 2) * (height / 2);
}

void runSizeSteps(const char* clip, int32_t codec, const std::vector<SizeStep>& steps) {
  const tools::VideoSource source = test::loadClip(clip);
  ASSERT_FALSE(source.chunks.empty());
  test::DecoderSession session(codec);
  int32_t width = 0, height = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const SizeStep& step = steps[i];
    if (step.formatWidth) {
      width = step.formatWidth, height = step.formatHeight;
      DecOutputFormat format{40, width, height, 1, 12, decFourcc("I420")};
      ASSERT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
    }
    const std::vector<uint8_t> chunk =
        step.chunk == kDropChunk ? std::vector<uint8_t>{0x7F} : source.chunks[step.chunk];
    std::vector<uint8_t> picture(planarBytes(width, height) + kGuard, kFill);
    EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, chunk, step.render, picture.data()), step.expected)
        << clip << " step " << i;
    const bool guardIntact = std::all_of(picture.end() - kGuard, picture.end(), [](uint8_t b) { return b == kFill; });
    EXPECT_TRUE(guardIntact) << clip << " step " << i;
    const bool untouched = std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == kFill; });
    EXPECT_EQ(untouched, step.expected != DEC_OK || !step.render) << clip << " step " << i;
  }
}

TEST(NubraOutputFormat, APictureOfAnotherSizeThanTheStreamIsRefusedAndLeftUntouched) {
  // ip_cif is 352 x 288; a smaller and a larger caller picture are both refused, rendering off is not.
  runSizeSteps("ip_cif", 500,
               {
                   {176, 144, 0, 1, DEC_BAD_FORMAT},  // the VOL says 352 x 288: the smaller picture is refused
                   {176, 144, 0, 0, DEC_OK},          // nothing to write: the chunk decodes
                   {352, 288, 0, 1, DEC_OK},
                   {352, 288, 1, 1, DEC_OK},
                   {704, 576, 2, 1, DEC_BAD_FORMAT},  // a new format does not resize a running stream
                   {0, 0, kDropChunk, 1, DEC_BAD_FORMAT},
                   {352, 288, 2, 1, DEC_OK},  // the stream's size again: decoding goes on
                   {0, 0, kDropChunk, 1, DEC_OK},
               });
  // Codec-311 streams take their size from the format given before the first picture.
  runSizeSteps("c311_qvga", 311,
               {
                   {320, 240, 0, 1, DEC_OK},
                   {176, 144, 1, 1, DEC_BAD_FORMAT},
                   {320, 240, 1, 1, DEC_OK},
               });
}

// The size query still answers while the caller's picture has another size, so a caller can follow the stream.
TEST(NubraOutputFormat, TheStreamSizeCanBeAskedWhileThePictureIsRefused) {
  const tools::VideoSource source = test::loadClip("ip_cif");
  ASSERT_FALSE(source.chunks.empty());
  test::DecoderSession session;
  DecOutputFormat format{40, 176, 144, 1, 12, decFourcc("YV12")};
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
  std::vector<uint8_t> small(planarBytes(176, 144));
  ASSERT_EQ(session.call(DEC_OPT_FRAME_STATS, source.chunks[0], 1, small.data()), DEC_BAD_FORMAT);
  DecFrameParams probe{nullptr, source.chunks[0].data(), uint32_t(source.chunks[0].size()), 0, 0, 0};
  DecFrameInfo info{};
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_FRAME_INFO, &probe, &info), DEC_OK);
  EXPECT_EQ(info.width, 352);
  EXPECT_EQ(info.height, 288);
  format.width = info.width;
  format.height = info.height;
  ASSERT_EQ(nubra(session.handle(), DEC_OPT_OUTPUT_FORMAT, &format, nullptr), DEC_OK);
  std::vector<uint8_t> exact(planarBytes(352, 288));
  EXPECT_EQ(session.call(DEC_OPT_FRAME_STATS, source.chunks[0], 1, exact.data()), DEC_OK);
}

}  // namespace
}  // namespace nubra
