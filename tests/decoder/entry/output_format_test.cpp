// DEC_OPT_OUTPUT_FORMAT: which formats are accepted and what they select.
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"

#include <gtest/gtest.h>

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

  // Too large a picture cannot get buffers.
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), 0);
  DecOutputFormat large{40, 2050, 16, 1, 12, decFourcc("USER")};
  ASSERT_EQ(nubra(handle, DEC_OPT_OUTPUT_FORMAT, &large, nullptr), 0);
  DecConvertParams convertLarge{nullptr, source, 0, 1, 0};
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, &convertLarge, nullptr), DEC_BAD_FORMAT);
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
}

}  // namespace
}  // namespace nubra
