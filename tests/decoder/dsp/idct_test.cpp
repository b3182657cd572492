// The inverse DCTs: the listed values, accuracy against a floating-point transform on the IEEE-1180 input
// ranges, and every level's members equal to the portable ones (also on the shapes the vector members take a
// shortcut for).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "decoder/dsp/block_kernels.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using Block = std::array<std::int16_t, 64>;
using test::kAllLevels;
using test::levelName;
using test::portableKernels;

class NubraIdct : public ::testing::TestWithParam<KernelLevel> {
 protected:
  const BlockKernels& kernels() const { return decoderKernels(GetParam()).block; }
};

Block dcBlock(std::int16_t dc) {
  Block b{};
  b[0] = dc;
  return b;
}

TEST_P(NubraIdct, DcOnlyBlocksGiveFlatResults) {
  struct Case {
    std::int16_t dc;
    std::int16_t exact;
    std::uint8_t put;
  };
  const Case cases[] = {{8, 1, 1}, {-1024, -128, 0}, {1024, 128, 128}, {0, 0, 0}};
  for (const Case& c : cases) {
    Block b = dcBlock(c.dc);
    kernels().idctExact(b.data());
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [&](std::int16_t v) { return v == c.exact; })) << "dc " << c.dc;

    std::uint8_t picture[8 * 12];
    std::fill(std::begin(picture), std::end(picture), std::uint8_t{77});
    const Block in = dcBlock(c.dc);
    kernels().idctPut(in.data(), picture, 12);
    for (int r = 0; r < 8; ++r) {
      for (int col = 0; col < 12; ++col) {
        EXPECT_EQ(picture[12 * r + col], col < 8 ? c.put : 77) << "dc " << c.dc << " at " << r << "," << col;
      }
    }
    EXPECT_EQ(in, dcBlock(c.dc)) << "the put transform leaves its input as it was";
  }
}

// The add transform of every level against its definition: the portable exact transform added to the same
// samples by the portable add-with-clipping kernel; the block is left as it was and only the 8 x 8 samples change.
void expectAddEqualsTransformThenAdd(const BlockKernels& kernels, const Block& in, std::mt19937& rng,
                                     const char* what, int index) {
  constexpr int kStride = 11;
  std::uint8_t want[8 * kStride], got[8 * kStride];
  std::uniform_int_distribution<int> sample(0, 255);
  for (auto& v : want) v = static_cast<std::uint8_t>(sample(rng));
  std::copy(std::begin(want), std::end(want), std::begin(got));
  Block residual = in;
  portableKernels().block.idctExact(residual.data());
  portableKernels().block.addBlockClip(residual.data(), want, kStride);
  const Block input = in;
  kernels.idctAdd(input.data(), got, kStride);
  ASSERT_TRUE(std::equal(std::begin(want), std::end(want), std::begin(got))) << "add, " << what << " " << index;
  ASSERT_EQ(input, in) << "add, " << what << " " << index;
}

Block randomBlock(std::mt19937& rng, int low, int high, int density) {
  std::uniform_int_distribution<int> value(low, high);
  std::uniform_int_distribution<int> pick(0, 99);
  Block b{};
  for (auto& v : b) {
    v = pick(rng) < density ? static_cast<std::int16_t>(value(rng)) : 0;
  }
  return b;
}

TEST_P(NubraIdct, MembersEqualPortableOnRandomBlocks) {
  std::mt19937 rng(1180);
  struct Range {
    int low, high, density;
  };
  // Coefficient range of real streams, sparse and dense, and the full 16-bit range where wrap and saturation
  // decide the result.
  const Range ranges[] = {{-2048, 2047, 100}, {-2048, 2047, 15}, {-32768, 32767, 100}, {-300, 300, 50}};
  for (const Range& range : ranges) {
    for (int i = 0; i < 3000; ++i) {
      const Block in = randomBlock(rng, range.low, range.high, range.density);
      Block expected = in;
      portableKernels().block.idctExact(expected.data());
      Block actual = in;
      kernels().idctExact(actual.data());
      ASSERT_EQ(actual, expected) << "range " << range.low << ".." << range.high << " block " << i;

      std::uint8_t want[64], got[64];
      portableKernels().block.idctPut(in.data(), want, 8);
      kernels().idctPut(in.data(), got, 8);
      ASSERT_TRUE(std::equal(want, want + 64, got)) << "put, block " << i;
      expectAddEqualsTransformThenAdd(kernels(), in, rng, "random block", i);
    }
  }
}

// Coded blocks of real streams leave whole rows empty, where only the row rounders make the result: every pattern
// of empty and filled rows, with filled rows over the full 16-bit range, against the portable member.
TEST_P(NubraIdct, MembersEqualPortableForEveryPatternOfEmptyRows) {
  std::mt19937 rng(64);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (int pattern = 0; pattern < 256; ++pattern) {
    for (int i = 0; i < 20; ++i) {
      Block in{};
      for (int row = 0; row < 8; ++row) {
        if (!(pattern >> row & 1)) continue;
        for (int column = 0; column < 8; ++column) {
          // Small values too, where a row sum near zero would show a wrong rounder.
          in[8 * row + column] = static_cast<std::int16_t>(i % 2 ? value(rng) / 256 : value(rng));
        }
      }
      Block expected = in;
      portableKernels().block.idctExact(expected.data());
      Block actual = in;
      kernels().idctExact(actual.data());
      ASSERT_EQ(actual, expected) << "rows " << pattern << " block " << i;

      std::uint8_t want[64], got[64];
      portableKernels().block.idctPut(in.data(), want, 8);
      kernels().idctPut(in.data(), got, 8);
      ASSERT_TRUE(std::equal(want, want + 64, got)) << "put, rows " << pattern << " block " << i;
      expectAddEqualsTransformThenAdd(kernels(), in, rng, "rows", pattern);
    }
  }
}

// Blocks with rows 1..7 empty (intra blocks without AC coefficients, many inter blocks), with rows 4..7 empty (most
// coded inter blocks) and with rows 1..6 empty (often with MPEG quantisation, whose mismatch control sets the last
// coefficient) take shortcuts in the vector members: every DC value, and the filled rows over the full 16-bit
// range, against the portable member.
TEST_P(NubraIdct, MembersEqualPortableOnTheShapesTheyTakeShortcutsFor) {
  std::mt19937 addRng(7);
  auto compare = [&](const Block& in, const char* what, int index) {
    Block expected = in;
    portableKernels().block.idctExact(expected.data());
    Block actual = in;
    kernels().idctExact(actual.data());
    ASSERT_EQ(actual, expected) << what << " " << index;
    std::uint8_t want[64], got[64];
    portableKernels().block.idctPut(in.data(), want, 8);
    kernels().idctPut(in.data(), got, 8);
    ASSERT_TRUE(std::equal(want, want + 64, got)) << "put, " << what << " " << index;
    expectAddEqualsTransformThenAdd(kernels(), in, addRng, what, index);
  };
  for (int dc = -32768; dc <= 32767; ++dc) compare(dcBlock(static_cast<std::int16_t>(dc)), "dc", dc);
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> value(-32768, 32767);
  const int extremes[] = {-32768, -32767, -4096, -1, 1, 4095, 32766, 32767};
  // Small values, extremes and the full range: sums near the rounding steps and near saturation.
  auto pick = [&](int kind) {
    const int v = value(rng);
    return static_cast<std::int16_t>(kind == 0 ? v / 512 : kind == 1 ? extremes[(v & 0xFFFF) % 8] : v);
  };
  struct Shape {
    const char* name;
    bool row7, only63;
    int firstRows;  // rows 0.. filled
  };
  const Shape shapes[] = {{"row 0", false, false, 1},
                          {"rows 0 and 7", true, false, 1},
                          {"row 0 and the last", true, true, 1},
                          {"rows 0..3", false, false, 4},
                          {"rows 1..3", false, false, 4}};
  for (const Shape& shape : shapes) {
    for (int i = 0; i < 20000; ++i) {
      Block in{};
      for (int column = 0; column < 8; ++column) {
        for (int row = 0; row < shape.firstRows; ++row) in[8 * row + column] = pick((i + row) % 3);
        if (shape.row7 && !shape.only63) in[56 + column] = pick((i / 3) % 3);
      }
      if (std::string(shape.name) == "rows 1..3") std::fill(in.begin(), in.begin() + 8, std::int16_t{0});
      if (shape.only63) in[63] = static_cast<std::int16_t>(i % 2 ? 1 : -1);
      compare(in, shape.name, i);
    }
  }
}

// The put transform of a DC given as a value: for every DC, the bytes of the put transform of the block holding
// only that DC, and nothing written beside the 8 x 8 samples.
TEST_P(NubraIdct, DcPutEqualsThePutOfTheDcBlock) {
  for (int dc = -32768; dc <= 32767; ++dc) {
    std::uint8_t want[8 * 12], got[8 * 12];
    std::fill(std::begin(want), std::end(want), std::uint8_t{77});
    std::fill(std::begin(got), std::end(got), std::uint8_t{77});
    const Block in = dcBlock(static_cast<std::int16_t>(dc));
    portableKernels().block.idctPut(in.data(), want, 12);
    kernels().idctPutDc(static_cast<std::int16_t>(dc), got, 12);
    ASSERT_TRUE(std::equal(want, want + 8 * 12, got)) << "dc " << dc;
  }
}

// Floating-point reference of the 8x8 inverse DCT.
std::array<double, 64> referenceIdct(const Block& in) {
  static const auto cosines = [] {
    std::array<double, 64> c{};
    for (int x = 0; x < 8; ++x) {
      for (int u = 0; u < 8; ++u) {
        const double cu = u == 0 ? std::sqrt(0.125) : 0.5;
        c[8 * x + u] = cu * std::cos((2 * x + 1) * u * M_PI / 16.0);
      }
    }
    return c;
  }();
  std::array<double, 64> tmp{}, out{};
  for (int v = 0; v < 8; ++v) {
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += cosines[8 * x + u] * in[8 * v + u];
      tmp[8 * v + x] = s;
    }
  }
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += cosines[8 * y + v] * tmp[8 * v + x];
      out[8 * y + x] = s;
    }
  }
  return out;
}

// Forward DCT of a block of samples, rounded and clipped to the coefficient range, as the accuracy test of
// IEEE 1180 prepares its inputs.
Block forwardDct(const std::array<int, 64>& samples) {
  Block out{};
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          s += samples[8 * y + x] * std::cos((2 * x + 1) * u * M_PI / 16.0) * std::cos((2 * y + 1) * v * M_PI / 16.0);
        }
      }
      const double cu = u == 0 ? std::sqrt(0.125) : 0.5;
      const double cv = v == 0 ? std::sqrt(0.125) : 0.5;
      out[8 * v + u] = static_cast<std::int16_t>(std::clamp<double>(std::nearbyint(cu * cv * s), -2048, 2047));
    }
  }
  return out;
}

TEST_P(NubraIdct, ExactTransformIsWithinOneOfFloatingPointOnIeee1180Ranges) {
  std::mt19937 rng(1180);
  struct Range {
    int low, high;
  };
  const Range ranges[] = {{-256, 255}, {-5, 5}, {-300, 300}};
  for (const Range& range : ranges) {
    for (int sign : {1, -1}) {
      std::uniform_int_distribution<int> sample(range.low, range.high);
      for (int i = 0; i < 400; ++i) {
        std::array<int, 64> samples{};
        for (int& s : samples) s = sign * sample(rng);
        const Block coefficients = forwardDct(samples);
        const auto reference = referenceIdct(coefficients);
        Block actual = coefficients;
        kernels().idctExact(actual.data());
        for (int k = 0; k < 64; ++k) {
          // Both results are clipped to the sample-difference range, as the accuracy test does.
          const double expected = std::clamp(std::nearbyint(reference[k]), -256.0, 255.0);
          const double got = std::clamp<double>(actual[k], -256.0, 255.0);
          ASSERT_LE(std::abs(got - expected), 1.0)
              << "range " << range.low << ".." << range.high << " sign " << sign << " block " << i << " at " << k;
        }
      }
    }
  }
}

TEST_P(NubraIdct, SeparableTransformOfADcIsFlat) {
  // The row procedure makes 88 of a DC of 11, the column procedure (88 + 32) >> 6.
  Block b = dcBlock(11);
  kernels().idctSeparable(b.data());
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](std::int16_t v) { return v == 1; }));
}

// The separable transform written out without its zero shortcuts, in 64-bit arithmetic reduced to 32 bits at
// each step, so that the shortcuts of the kernel can be checked against the full computation.
Block separableWithoutShortcuts(Block b) {
  auto wrap = [](std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  };
  auto butterfly = [&](std::int64_t x0, std::int64_t x1, std::int64_t x2, std::int64_t x3, std::int64_t x4,
                       std::int64_t x5, std::int64_t x6, std::int64_t x7, std::int64_t bias, int odd, int outShift,
                       std::int64_t out[8]) {
    std::int64_t s = wrap(565 * (x4 + x5) + bias);
    x4 = wrap(s + 2276 * x4) >> odd;
    x5 = wrap(s - 3406 * x5) >> odd;
    s = wrap(2408 * (x6 + x7) + bias);
    x6 = wrap(s - 799 * x6) >> odd;
    x7 = wrap(s - 4017 * x7) >> odd;
    s = wrap(x0 + x1);
    x0 = wrap(x0 - x1);
    x1 = wrap(1108 * (x3 + x2) + bias);
    x2 = wrap(x1 - 3784 * x2) >> odd;
    x3 = wrap(x1 + 1568 * x3) >> odd;
    x1 = wrap(x4 + x6);
    x4 = wrap(x4 - x6);
    x6 = wrap(x5 + x7);
    x5 = wrap(x5 - x7);
    x7 = wrap(s + x3);
    s = wrap(s - x3);
    x3 = wrap(x0 + x2);
    x0 = wrap(x0 - x2);
    x2 = wrap(181 * (x4 + x5) + 128) >> 8;
    x4 = wrap(181 * (x4 - x5) + 128) >> 8;
    const std::int64_t r[8] = {x7 + x1, x3 + x2, x0 + x4, s + x6, s - x6, x0 - x4, x3 - x2, x7 - x1};
    for (int k = 0; k < 8; ++k) out[k] = wrap(r[k]) >> outShift;
  };
  for (int r = 0; r < 8; ++r) {
    std::int16_t* p = &b[8 * r];
    std::int64_t out[8];
    butterfly(2048LL * p[0] + 128, 2048LL * p[4], p[6], p[2], p[1], p[7], p[5], p[3], 0, 0, 8, out);
    for (int k = 0; k < 8; ++k) p[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(out[k]));
  }
  Block result{};
  for (int j = 0; j < 8; ++j) {
    auto c = [&](int k) { return std::int64_t{b[8 * k + j]}; };
    std::int64_t out[8];
    butterfly(256 * c(0) + 8192, 256 * c(4), c(6), c(2), c(1), c(7), c(5), c(3), 4, 3, 14, out);
    for (int k = 0; k < 8; ++k)
      result[8 * j + k] = static_cast<std::int16_t>(std::clamp<std::int64_t>(out[k], -256, 255));
  }
  return result;
}

TEST_P(NubraIdct, SeparableShortcutsGiveTheFullComputation) {
  std::mt19937 rng(311);
  for (int i = 0; i < 3000; ++i) {
    // Sparse blocks reach the zero-row and zero-column shortcuts; dense ones the full path.
    const Block in = randomBlock(rng, -2048, 2047, i % 3 == 0 ? 100 : 4);
    Block actual = in;
    kernels().idctSeparable(actual.data());
    ASSERT_EQ(actual, separableWithoutShortcuts(in)) << "block " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(, NubraIdct, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
