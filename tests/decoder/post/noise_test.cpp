/*
 * Checks the noise kernels for their seed pattern, their recurrence, the size of the change they
 * make and agreement between kernel levels. Where a kernel runs, the test first initialises a
 * NoiseState for a stride, then selects a strength, and only then steps the generator or applies
 * noise to a random picture in place. The state runs on from picture to picture, so comparisons
 * need the same calls in the same order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/dsp/kernel_levels.h"

namespace {

using nubra::dsp::KernelLevel;
using nubra::dsp::NoiseState;

using nubra::dsp::test::kEveryLevel;

// The same seed gives the same bytes, so a test can rebuild an input instead of keeping a copy.
std::vector<uint8_t> randomPicture(int stride, int rows, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(static_cast<size_t>(stride * rows));
  for (auto& s : p) s = static_cast<uint8_t>(rng());
  return p;
}

TEST(Noise, PatternStartsWithTheFixedBytesAndSeedsEveryBitOfEveryGenerator) {
  const auto& pattern = nubra::dsp::noisePattern();
  EXPECT_EQ((std::vector<uint8_t>(pattern[0].begin(), pattern[0].begin() + 6)),
            (std::vector<uint8_t>{0x2E, 0x00, 0x0A, 0x2A, 0x00, 0x8C}));
  for (const auto& row : pattern) {
    // XOR keeps bit positions apart, so a bit clear in every seed byte could never become set
    // later.
    uint8_t bits = 0;
    for (uint8_t b : row) bits |= b;
    EXPECT_EQ(bits, 0xFF);
  }
}

TEST(Noise, GeneratorFollowsItsLaggedXorRecurrence) {
  NoiseState state;
  nubra::dsp::initNoiseState(state, 32);
  nubra::dsp::decoderKernels(KernelLevel::Portable).post.noiseStrength(state, 0);
  // The loop's push_back lands at index n only if there are 32 rings. For n = 32 it combines
  // entries 0, 1, 2 and 22.
  std::vector<int> x(state.rings.size());
  for (size_t i = 0; i < 32; ++i) x[i] = state.rings[i][3];
  for (int n = 32; n < 200; ++n) {
    x.push_back(x[static_cast<size_t>(n - 32)] ^ x[static_cast<size_t>(n - 31)] ^ x[static_cast<size_t>(n - 30)] ^
                x[static_cast<size_t>(n - 10)]);
    EXPECT_EQ(nubra::dsp::stepNoiseGenerator(state, 3), x.back()) << n;
  }
}

TEST(Noise, StrengthOneChangesSamplesByAtMostOne) {
  for (KernelLevel level : kEveryLevel) {
    const auto& post = nubra::dsp::decoderKernels(level).post;
    NoiseState state;
    nubra::dsp::initNoiseState(state, 64);
    // The argument counts down from 8: strength 1 is passed as 7, strength 8 as 0.
    post.noiseStrength(state, 8 - 1);
    auto picture = randomPicture(64, 48, 1);
    int changed = 0;
    for (int frame = 0; frame < 3; ++frame) {
      // Noise accumulates in the picture, so the bound holds against the previous frame, not the
      // first input.
      auto before = picture;
      post.noiseFrame(state, picture.data(), 4, 3);
      for (size_t i = 0; i < picture.size(); ++i) {
        EXPECT_LE(std::abs(picture[i] - before[i]), 1);
        changed += picture[i] != before[i];
      }
    }
    EXPECT_GT(changed, 0);
  }
}

// The vector members give the portable grain at every strength, over several pictures (the state runs on), on a
// picture as wide as the largest stride, where the column history must cover every column.
TEST(Noise, VectorMembersEqualPortableAndRestartRepeatsTheGrain) {
  // 128 macroblocks of 16 samples fill the 2048 stride exactly.
  constexpr int kStride = 2048, kCols = 128, kRows = 2;
  for (int strength = 1; strength <= 8; ++strength) {
    NoiseState reference;
    nubra::dsp::initNoiseState(reference, kStride);
    const auto& portable = nubra::dsp::decoderKernels(KernelLevel::Portable).post;
    portable.noiseStrength(reference, 8 - strength);
    std::vector<std::vector<uint8_t>> expected;
    for (int frame = 0; frame < 3; ++frame) {
      auto picture = randomPicture(kStride, 16 * kRows, static_cast<uint32_t>(frame));
      portable.noiseFrame(reference, picture.data(), kCols, kRows);
      expected.push_back(picture);
    }
    for (KernelLevel level : kEveryLevel) {
      const auto& post = nubra::dsp::decoderKernels(level).post;
      NoiseState state;
      nubra::dsp::initNoiseState(state, kStride);
      post.noiseStrength(state, 0);  // another strength first: switching must restart from the pattern
      post.noiseFrame(state, randomPicture(kStride, 16 * kRows, 9).data(), kCols, kRows);
      post.noiseStrength(state, 8 - strength);
      for (int frame = 0; frame < 3; ++frame) {
        auto picture = randomPicture(kStride, 16 * kRows, static_cast<uint32_t>(frame));
        post.noiseFrame(state, picture.data(), kCols, kRows);
        // Frames 1 and 2 also show that the state advanced as the portable one did.
        ASSERT_EQ(picture, expected[static_cast<size_t>(frame)]) << "strength " << strength << " frame " << frame;
      }
    }
  }
}

TEST(Noise, MacroblocksBeyondTheStrideAreLeftAlone) {
  for (KernelLevel level : kEveryLevel) {
    const auto& post = nubra::dsp::decoderKernels(level).post;
    NoiseState state;
    nubra::dsp::initNoiseState(state, 32);
    post.noiseStrength(state, 0);
    // The buffer is wider than the state's stride of 32, so a stray write at column 32 would land
    // inside it and be seen.
    auto picture = randomPicture(64, 16, 3);
    const auto before = picture;
    post.noiseMacroblock(state, picture.data() + 32, 32, 0);
    EXPECT_EQ(picture, before);
  }
}

}  // namespace
