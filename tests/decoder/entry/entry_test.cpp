// The entry: option x handle results, instance creation and release with the caller's allocator.
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"
#include "tests/decoder/support/counting_allocator.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

namespace nubra {
namespace {

using test::CountingAllocator;

struct OptionCase {
  int option;
  int expected;
};

TEST(NubraEntry, NullHandleResults) {
  const OptionCase cases[] = {
      {DEC_OPT_INIT, DEC_BAD_ARGUMENT},      {DEC_OPT_RELEASE, DEC_BAD_ARGUMENT},
      {DEC_OPT_PARAMETER, DEC_BAD_ARGUMENT}, {DEC_OPT_FRAME_STATS, DEC_BAD_ARGUMENT},
      {DEC_OPT_FRAME_INFO, DEC_BAD_ARGUMENT}, {DEC_OPT_RESET, DEC_BAD_ARGUMENT},
      {DEC_OPT_VERSION, kDecoderVersion},    {DEC_OPT_SETTINGS, DEC_BAD_ARGUMENT},
      {DEC_OPT_CONVERT, DEC_BAD_ARGUMENT},   {DEC_OPT_CONVERT_SWAPPED, DEC_BAD_ARGUMENT},
      {DEC_OPT_FRAME, DEC_BAD_ARGUMENT},     {10, DEC_BAD_ARGUMENT},
      {23, DEC_BAD_ARGUMENT},                {0, DEC_BAD_ARGUMENT},
  };
  for (const auto& c : cases) EXPECT_EQ(nubra(nullptr, c.option, nullptr, nullptr), c.expected) << c.option;
}

TEST(NubraEntry, InstanceOptionResults) {
  void* handle = nullptr;
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), DEC_OK);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(nubra(handle, DEC_OPT_VERSION, nullptr, nullptr), kDecoderVersion);
  EXPECT_EQ(nubra(handle, 10, nullptr, nullptr), DEC_BAD_ARGUMENT);
  EXPECT_EQ(nubra(handle, 23, nullptr, nullptr), DEC_BAD_ARGUMENT);
  EXPECT_EQ(nubra(handle, DEC_OPT_RESET, nullptr, nullptr), DEC_OK);
  EXPECT_EQ(nubra(handle, DEC_OPT_PARAMETER, nullptr, nullptr), DEC_BAD_ARGUMENT);
  EXPECT_EQ(nubra(handle, DEC_OPT_FRAME, nullptr, nullptr), DEC_BAD_ARGUMENT);
  EXPECT_EQ(nubra(handle, DEC_OPT_CONVERT, nullptr, nullptr), DEC_BAD_ARGUMENT);
  EXPECT_EQ(nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
}

TEST(NubraEntry, ZeroLengthFrameDoesNothing) {
  void* handle = nullptr;
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), DEC_OK);
  const uint8_t byte = 0x7F;
  for (int option : {DEC_OPT_FRAME, DEC_OPT_FRAME_INFO, DEC_OPT_FRAME_STATS}) {
    DecFrameParams frame{nullptr, &byte, 0, 0, 0, 0};
    EXPECT_EQ(nubra(handle, option, &frame, nullptr), DEC_OK);
    EXPECT_EQ(frame.length, 0u);
  }
  DecHeaderFields fields;
  ASSERT_EQ(nubraHeaderFields(handle, &fields), DEC_OK);
  EXPECT_EQ(fields.headerStatus, 2);
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
}

TEST(NubraEntry, CreationDefaultsAndCodecVersion) {
  struct Case {
    int32_t codecVersion;
    int32_t encoderVersion;
    int32_t compat;
  };
  for (const Case& c : {Case{500, 500, 0}, Case{311, 311, 0}, Case{1, 0, 1}, Case{0, 0, 0}}) {
    void* handle = nullptr;
    DecInitParams params{c.codecVersion, 0, 0, nullptr, nullptr};
    ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), DEC_OK);
    const DecoderCore& core = *static_cast<DecoderInstance*>(handle)->core;
    DecHeaderFields fields;
    nubraHeaderFields(handle, &fields);
    EXPECT_EQ(fields.encoderVersion, c.encoderVersion);
    EXPECT_EQ(core.quarterPelChromaCompat, c.compat);
    EXPECT_EQ(fields.headerStatus, 2);
    EXPECT_EQ(core.vol.timeIncrementResolution, 15);
    EXPECT_EQ(core.timeResolutionGuess, 16);
    EXPECT_EQ(core.deblockThresholds[1], 20u);
    EXPECT_EQ(core.colorAdjust.contrast, 256);
    EXPECT_EQ(core.outputKind, -1);
    nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
  }
}

// Every block the decoder takes from the caller's allocator is given back by RELEASE, also after pictures were
// set up and VOPs were held.
TEST(NubraEntry, ReleaseFreesEverything) {
  test::VolSpec vol;
  test::VopSpec vop;
  vop.codingType = 1;
  const auto chunk = test::volAndVop(vol, vop);
  for (int mode : {0, 1}) {
    CountingAllocator::reset();
    DecInitParams params = CountingAllocator::params(500, mode);
    void* handle = nullptr;
    ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), DEC_OK);
    EXPECT_GT(CountingAllocator::live(), 0);
    DecFrameParams frame{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
    nubra(handle, DEC_OPT_FRAME_STATS, &frame, nullptr);
    nubra(handle, DEC_OPT_RESET, nullptr, nullptr);
    frame.length = uint32_t(chunk.size());
    nubra(handle, DEC_OPT_FRAME_STATS, &frame, nullptr);
    EXPECT_EQ(nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
    EXPECT_EQ(CountingAllocator::live(), 0) << "mode " << mode;
  }
}

// A failing allocation during creation gives 1, a null handle, and nothing kept.
TEST(NubraEntry, InitOutOfMemory) {
  for (long failAt = 0; failAt < 3; ++failAt) {
    CountingAllocator::reset(failAt);
    DecInitParams params = CountingAllocator::params(500);
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), DEC_OUT_OF_MEMORY) << failAt;
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(CountingAllocator::live(), 0) << failAt;
  }
}

}  // namespace
}  // namespace nubra
