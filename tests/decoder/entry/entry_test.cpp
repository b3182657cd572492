// The entry: option x handle results, instance creation and release with the caller's allocator.
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"
#include "decoder/su_alloc.h"
#include "tests/decoder/support/counting_allocator.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nubra {
namespace {

using test::CountingAllocator;

struct OptionCase {
  int option;
  int expected;
};

TEST(NubraEntry, NullHandleResults) {
  const OptionCase cases[] = {
      {DEC_OPT_INIT, DEC_BAD_ARGUMENT},
      {DEC_OPT_RELEASE, DEC_BAD_ARGUMENT},
      {DEC_OPT_PARAMETER, DEC_BAD_ARGUMENT},
      {DEC_OPT_FRAME_STATS, DEC_BAD_ARGUMENT},
      {DEC_OPT_FRAME_INFO, DEC_BAD_ARGUMENT},
      {DEC_OPT_RESET, DEC_BAD_ARGUMENT},
      {DEC_OPT_VERSION, kDecoderVersion},
      {DEC_OPT_SETTINGS, DEC_BAD_ARGUMENT},
      {DEC_OPT_CONVERT, DEC_BAD_ARGUMENT},
      {DEC_OPT_CONVERT_SWAPPED, DEC_BAD_ARGUMENT},
      {DEC_OPT_FRAME, DEC_BAD_ARGUMENT},
      {10, DEC_BAD_ARGUMENT},
      {23, DEC_BAD_ARGUMENT},
      {0, DEC_BAD_ARGUMENT},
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

// A failing allocation during creation (of any of the instance's records, the layers' state included) gives 1, a
// null handle, and nothing kept.
TEST(NubraEntry, InitOutOfMemory) {
  CountingAllocator::reset();
  DecInitParams params = CountingAllocator::params(500);
  void* created = nullptr;
  ASSERT_EQ(nubra(&created, DEC_OPT_INIT, &params, nullptr), DEC_OK);
  const long allocations = CountingAllocator::allocations();
  ASSERT_EQ(nubra(created, DEC_OPT_RELEASE, nullptr, nullptr), DEC_OK);
  EXPECT_GE(allocations, 5);  // instance, core, bit reader, post-processing and codec-311 state
  for (long failAt = 0; failAt < allocations; ++failAt) {
    CountingAllocator::reset(failAt);
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), DEC_OUT_OF_MEMORY) << failAt;
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(CountingAllocator::live(), 0) << failAt;
  }
}

}  // namespace
}  // namespace nubra

namespace nubra {
namespace {

// The default allocator hands out 64-byte aligned blocks with the size word, the mark and the offset in front and
// the guard bytes behind; large blocks (a mapping of their own in large pages) alike, and many of them at once
// (every mapping is given back: a thousand blocks of 2 MiB would otherwise exhaust a small machine).
TEST(NubraEntry, DefaultAllocatorLayout) {
  for (size_t size : {size_t(1), size_t(63), size_t(64), size_t(1000), size_t(54912), (size_t(1) << 20) - 1,
                      size_t(1) << 20, size_t(1476576), (size_t(2) << 20) - 80, size_t(2) << 20}) {
    auto* block = static_cast<uint8_t*>(SU_malloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    uint32_t stored;
    std::memcpy(&stored, block - 8, 4);
    EXPECT_EQ(stored, size);
    EXPECT_EQ(block[-2], 0x5C);
    EXPECT_GE(block[-1], 8);
    EXPECT_LE(block[-1], 71);
    EXPECT_EQ(block[size], 0x84);
    EXPECT_EQ(block[size + 3], 0x32);
    std::memset(block, 0xAB, size);
    SU_free(block);
  }
  SU_free(nullptr);
  for (int round = 0; round < 1000; ++round) {
    auto* block = static_cast<uint8_t*>(SU_malloc(size_t(2) << 20));
    ASSERT_NE(block, nullptr) << round;
    block[0] = block[(size_t(2) << 20) - 1] = 1;
    SU_free(block);
  }
}

// The statistics record of a full decode call (a P-VOP after the I-VOP it predicts from).
TEST(NubraEntry, FrameStatistics) {
  test::VolSpec vol;
  const auto intra = test::volAndVop(vol, test::VopSpec{});
  test::VopSpec vop;
  vop.codingType = 1;
  vop.timeIncrement = 1;
  const auto chunk = test::volAndVop(vol, vop);
  void* handle = nullptr;
  ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), DEC_OK);
  DecFrameParams first{nullptr, intra.data(), uint32_t(intra.size()), 0, 0, 0};
  ASSERT_EQ(nubra(handle, DEC_OPT_FRAME_STATS, &first, nullptr), DEC_OK);
  DecFrameStats stats{};
  stats.unsupportedTools = -1;
  DecFrameParams frame{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
  ASSERT_EQ(nubra(handle, DEC_OPT_FRAME_STATS, &frame, &stats), DEC_OK);
  EXPECT_EQ(stats.vopCodingType, 1);
  EXPECT_EQ(stats.vopCoded, 1);
  EXPECT_EQ(stats.pictureCounter, 2);
  EXPECT_EQ(stats.lumaStride, 208);
  EXPECT_EQ(stats.chromaStride, 104);
  EXPECT_EQ(stats.unsupportedTools, 0);
  EXPECT_NE(stats.macroblockMap, nullptr);
  EXPECT_EQ(stats.macroblockMapStride, 176 / 16 + 1 + 2);
  EXPECT_GT(stats.bitsConsumed, 0);
  // A stride below the picture width is refused.
  frame.stride = 100;
  frame.length = uint32_t(chunk.size());
  EXPECT_EQ(nubra(handle, DEC_OPT_FRAME_STATS, &frame, &stats), DEC_BAD_ARGUMENT);
  // A rejected VOL fills only the unsupported-tool word.
  test::VolSpec newpred;
  newpred.isObjectLayerIdentifier = 1;
  newpred.verid = 2;
  newpred.newpredEnable = 1;
  const auto rejected = test::volAndVop(newpred, vop);
  DecFrameParams bad{nullptr, rejected.data(), uint32_t(rejected.size()), 0, 0, 0};
  stats = {};
  stats.vopCodingType = 77;
  EXPECT_EQ(nubra(handle, DEC_OPT_FRAME_STATS, &bad, &stats), DEC_UNSUPPORTED);
  EXPECT_EQ(stats.unsupportedTools, kUnsupportedNewpred);
  EXPECT_EQ(stats.vopCodingType, 77);
  nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
}

}  // namespace
}  // namespace nubra
