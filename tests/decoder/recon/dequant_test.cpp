// Inverse quantisation: both methods, 16-bit cuts, and the mismatch control with the intra DC left out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "decoder/recon/dequant.h"
#include "decoder/tables/mpeg4_tables.h"

namespace nubra::recon {
namespace {

using Block = std::array<std::int16_t, 64>;

TEST(NubraDequant, H263MethodTable) {
  struct Case {
    int level, quantiser, expected;
  };
  // The magnitude is 2 * quantiser * |level| + quantiser, less 1 for an even quantiser, with the
  // sign put back: 1 at 2 gives 4 + 2 - 1 = 5, and -1 at 3 gives -(6 + 3) = -9. The 2047 case
  // reaches 126945 and wraps to -4127.
  const Case cases[] = {{1, 2, 5},
                        {-1, 3, -9},
                        {0, 7, 0},
                        {2, 31, 155},
                        {-2, 31, -155},
                        {1, 1, 3},
                        {-1, 1, -3},
                        {1, 4, 11},
                        {2047, 31, static_cast<std::int16_t>(2047 * 62 + 31)},
                        {-2048, 30, static_cast<std::int16_t>(-2048 * 60 - 29)}};
  for (const Case& c : cases) {
    EXPECT_EQ(dequantH263Level(c.level, c.quantiser), c.expected) << c.level << " at " << c.quantiser;
  }
  Block b{};
  b[0] = 100;  // the intra DC is not touched from index 1 on
  b[1] = 1;
  b[63] = -1;
  dequantH263(b.data(), 2, 1);
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[63], -5);
  // Zero stays zero; the quantiser offset applies to non-zero levels only.
  EXPECT_EQ(b[2], 0);
}

// The block form computes each coefficient as the single-coefficient form does, for every quantiser (also
// beyond 31), levels over the full 16-bit range, and both first indices.
TEST(NubraDequant, H263BlockEqualsTheLevelFormEverywhere) {
  std::mt19937 rng(263);
  std::uniform_int_distribution<int> level(-32768, 32767), pick(0, 2);
  for (int quantiser = 0; quantiser <= 40; ++quantiser) {
    for (int first : {0, 1}) {
      for (int round = 0; round < 50; ++round) {
        Block in;
        // About one entry in three gets a random level, so zeros and non-zeros are mixed in each
        // block.
        for (auto& v : in) v = pick(rng) == 0 ? static_cast<std::int16_t>(level(rng)) : std::int16_t{0};
        // Dequantisation works in place, so the input is kept to compute the expected values.
        Block out = in;
        dequantH263(out.data(), quantiser, first);
        for (int i = 0; i < 64; ++i) {
          const std::int16_t expected = i < first ? in[i] : dequantH263Level(in[i], quantiser);
          ASSERT_EQ(out[i], expected) << "quantiser " << quantiser << " at " << i << " level " << in[i];
        }
      }
    }
  }
}

TEST(NubraDequant, MpegInterSingleCoefficientHasOddParity) {
  const auto& matrix = tables::defaultMatrices().inter;
  Block b{};
  // One dequantiser serves one block, because its parity builds up from the values place returns.
  MpegInterDequantiser dequantiser(matrix.data(), 1);
  b[0] = dequantiser.place(1, 0);
  dequantiser.finish(b.data());
  EXPECT_EQ(b[0], 3);  // (3 * 16 * 1) / 16
  EXPECT_EQ(b[63], 0);
}

TEST(NubraDequant, MpegInterEvenParityInvertsCoefficient63) {
  const auto& matrix = tables::defaultMatrices().inter;
  struct Case {
    int level, position, quantiser;
    std::int16_t value;
  };
  // (2 * 1 + 1) * 17 * 2 / 16 = 6 (even); (2 * -1 - 1) * 16 * 3 / 16 = -9, truncated toward zero.
  const Case cases[] = {{1, 1, 2, 6}, {-1, 0, 3, -9}, {-3, 63, 5, static_cast<std::int16_t>((-7 * 33 * 5 + 15) >> 4)}};
  for (const Case& c : cases) {
    Block b{};
    MpegInterDequantiser dequantiser(matrix.data(), c.quantiser);
    b[static_cast<std::size_t>(c.position)] = dequantiser.place(c.level, c.position);
    EXPECT_EQ(b[static_cast<std::size_t>(c.position)], c.value) << c.level << " at " << c.position;
    // Must follow the store above: with position 63, the bit is flipped in the value already in
    // the block.
    dequantiser.finish(b.data());
    const bool even = (c.value & 1) == 0;
    // The flip changes the lowest bit: -72 at position 63 becomes -71, and an untouched 0 becomes
    // 1. Odd values leave the coefficient alone.
    const std::int16_t expected63 = c.position == 63 ? static_cast<std::int16_t>(c.value ^ (even ? 1 : 0))
                                                     : static_cast<std::int16_t>(even ? 1 : 0);
    EXPECT_EQ(b[63], expected63) << c.level << " at " << c.position;
  }
}

TEST(NubraDequant, MpegIntraLeavesTheDcOutOfDequantisationAndParity) {
  const auto& matrix = tables::defaultMatrices().intra;
  Block b{};
  b[0] = 1;  // odd DC: were it counted, the parity would be odd and coefficient 63 would stay 0
  dequantMpegIntra(matrix.data(), b.data(), 4);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[63], 1);

  Block c{};
  c[1] = -3;  // (-3 * 17 * 5 * 2 + 15) >> 4 = -31 (odd parity)
  c[8] = 2;   // 2 * 17 * 5 * 2 / 16 = 21 (odd): sum even
  // -31 + 21 = -10 is even, so coefficient 63 goes from 0 to 1.
  dequantMpegIntra(matrix.data(), c.data(), 5);
  EXPECT_EQ(c[1], -31);
  EXPECT_EQ(c[8], 21);
  EXPECT_EQ(c[63], 1);
}

TEST(NubraDequant, ResultsAreCutTo16BitsNotSaturated) {
  // 2047 * 45 * 31 * 2 / 16 = 356945, whose low 16 bits are 29265.
  std::array<std::int32_t, 64> matrix;
  // A flat matrix makes the weight the same at each position, and 45 is large enough to push the
  // products past 16 bits.
  matrix.fill(45);
  Block b{};
  b[5] = 2047;
  dequantMpegIntra(matrix.data(), b.data(), 31);
  EXPECT_EQ(b[5], static_cast<std::int16_t>(356945 & 0xFFFF));

  // 4095 * 45 * 31 / 16 is 357032 after truncation, whose low 16 bits are 29352. Negated, the
  // result is -29352, where saturation would give -32768.
  MpegInterDequantiser dequantiser(matrix.data(), 31);
  EXPECT_EQ(dequantiser.place(-2047, 0),
            static_cast<std::int16_t>(static_cast<std::uint16_t>(-((4095 * 45 * 31) / 16))));
}

}  // namespace
}  // namespace nubra::recon
