// The clear, add-with-clipping, MPEG intra and H.263 dequantisation block kernels at every level.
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

// A worked block: the DC stays and is not counted, products are divided toward zero and cut to 16 bits, and the
// parity of the results decides coefficient 63.
TEST_P(NubraBlockKernels, DequantIntraWorkedBlock) {
  std::array<std::int32_t, 64> matrix;
  matrix.fill(16);
  matrix[5] = 255;
  std::array<std::int16_t, 64> block{};
  block[0] = 7;     // the DC, left as it is
  block[1] = -3;    // -3 * 16 * 5 * 2 / 16 = -30
  block[2] = 1;     // 1 * 16 * 5 * 2 / 16 = 10
  block[5] = 2047;  // 2047 * 255 * 10 / 16 = 326240.6: 326240, cut to 16 bits
  block[9] = -1;    // -10
  kernels().dequantMpegIntra(matrix.data(), block.data(), 5);
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(block[1], -30);
  EXPECT_EQ(block[2], 10);
  EXPECT_EQ(block[5], static_cast<std::int16_t>(326240 & 0xFFFF));
  EXPECT_EQ(block[9], -10);
  // -30 ^ 10 ^ (326240 & 0xFFFF) ^ -10 is even: the last coefficient's low bit flips.
  EXPECT_EQ(block[63], 1);
}

// Against the portable member: full 16-bit levels and the levels of real streams, every quantiser, matrices over
// the stream range, and matrices and quantisers outside it (which the vector member hands to the portable one).
TEST_P(NubraBlockKernels, DequantIntraEqualsPortable) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> full(-32768, 32767), small(-2048, 2047), weight(0, 255), pick(0, 99);
  struct MatrixCase {
    const char* name;
    std::int32_t extra;  // 0: none, else one entry set to this value
    int quantiserLow, quantiserHigh;
  };
  const MatrixCase matrices[] = {{"stream range", 0, 1, 31},    {"entry 256", 256, 1, 31}, {"entry -1", -1, 1, 31},
                                 {"entry 70000", 70000, 1, 31}, {"quantiser 0", 0, 0, 0},  {"quantiser 40", 0, 40, 40}};
  for (const MatrixCase& m : matrices) {
    std::uniform_int_distribution<int> quantiser(m.quantiserLow, m.quantiserHigh);
    for (int i = 0; i < 3000; ++i) {
      std::array<std::int32_t, 64> matrix;
      for (auto& w : matrix) w = weight(rng);
      if (m.extra != 0) matrix[static_cast<std::size_t>(1 + i % 63)] = m.extra;
      std::array<std::int16_t, 64> expected;
      const int density = i % 3 == 0 ? 100 : 20;
      for (auto& v : expected) {
        v = pick(rng) < density ? static_cast<std::int16_t>(i % 2 ? full(rng) : small(rng)) : std::int16_t{0};
      }
      std::array<std::int16_t, 64> actual = expected;
      const int q = quantiser(rng);
      portableKernels().block.dequantMpegIntra(matrix.data(), expected.data(), q);
      kernels().dequantMpegIntra(matrix.data(), actual.data(), q);
      ASSERT_EQ(actual, expected) << m.name << ", block " << i << ", quantiser " << q;
    }
  }
}

// H.263 dequantisation against the portable member: every quantiser (also 0 and beyond 31), both first indices,
// sparse and dense blocks of full 16-bit levels and of the levels of real streams, and the extreme levels.
TEST_P(NubraBlockKernels, DequantH263EqualsPortable) {
  std::mt19937 rng(263);
  std::uniform_int_distribution<int> full(-32768, 32767), small(-2048, 2047), pick(0, 99);
  const std::int16_t extremes[] = {-32768, -32767, -1, 1, 32766, 32767};
  for (int quantiser = -2; quantiser <= 40; ++quantiser) {
    for (int first : {0, 1}) {
      for (int i = 0; i < 60; ++i) {
        std::array<std::int16_t, 64> expected;
        const int density = i % 3 == 0 ? 100 : 20;
        for (std::size_t k = 0; k < 64; ++k) {
          const int r = pick(rng);
          expected[k] = i % 5 == 4    ? extremes[k % 6]
                        : r < density ? static_cast<std::int16_t>(i % 2 ? full(rng) : small(rng))
                                      : std::int16_t{0};
        }
        std::array<std::int16_t, 64> actual = expected;
        portableKernels().block.dequantH263(expected.data(), quantiser, first);
        kernels().dequantH263(actual.data(), quantiser, first);
        ASSERT_EQ(actual, expected) << "quantiser " << quantiser << ", first " << first << ", block " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, NubraBlockKernels, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
