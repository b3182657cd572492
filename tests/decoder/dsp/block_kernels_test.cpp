// The clear and add-with-clipping block kernels at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/block_kernels.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using test::kAllLevels;
using test::levelName;
using test::portableKernels;

class NubraBlockKernels : public ::testing::TestWithParam<KernelLevel> {
 protected:
  const BlockKernels& kernels() const { return decoderKernels(GetParam()).block; }
};

TEST_P(NubraBlockKernels, AddSaturatesAtBothEnds) {
  struct Case {
    std::uint8_t sample;
    std::int16_t residual;
    std::uint8_t result;
  };
  const Case cases[] = {{10, 300, 255},    {10, -20, 0},     {255, 1, 255}, {0, -1, 0},    {100, 27, 127},
                        {200, 32767, 255}, {200, -32768, 0}, {0, 255, 255}, {255, -255, 0}};
  for (const Case& c : cases) {
    std::array<std::int16_t, 64> block;
    block.fill(c.residual);
    constexpr int kStride = 11;
    std::vector<std::uint8_t> picture(8 * kStride, c.sample);
    kernels().addBlockClip(block.data(), picture.data(), kStride);
    for (int r = 0; r < 8; ++r) {
      for (int col = 0; col < kStride; ++col) {
        EXPECT_EQ(picture[r * kStride + col], col < 8 ? c.result : c.sample)
            << int{c.sample} << " + " << c.residual << " at " << r << "," << col;
      }
    }
  }
}

TEST_P(NubraBlockKernels, AddEqualsPortableOnRandomInput) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> residual(-600, 600), sample(0, 255);
  for (int i = 0; i < 2000; ++i) {
    std::array<std::int16_t, 64> block;
    for (auto& v : block) v = static_cast<std::int16_t>(residual(rng));
    std::array<std::uint8_t, 64> expected, actual;
    for (auto& v : expected) v = static_cast<std::uint8_t>(sample(rng));
    actual = expected;
    portableKernels().block.addBlockClip(block.data(), expected.data(), 8);
    kernels().addBlockClip(block.data(), actual.data(), 8);
    ASSERT_EQ(actual, expected) << "block " << i;
  }
}

TEST_P(NubraBlockKernels, ClearZeroesExactlyTheBlock) {
  std::array<std::int16_t, 66> storage;
  storage.fill(-5);
  kernels().clearBlock(storage.data() + 1);
  EXPECT_EQ(storage.front(), -5);
  EXPECT_EQ(storage.back(), -5);
  EXPECT_TRUE(std::all_of(storage.begin() + 1, storage.end() - 1, [](std::int16_t v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(, NubraBlockKernels, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
