// Half-pel kernels at every level: every shape, position and rounding type against the formula on random
// content, read from source buffers of exactly the size the kernel may read (ASan catches any read beyond),
// the rounding cases where the two rounding types differ, and the averaging members.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/halfpel.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using test::kAllLevels;
using test::levelName;

// One block size with the kernel table member that serves it. The pointer to member lets the same
// loop pick that member from the table of whichever level is under test; the set is indexed
// [rounding][position].
struct Shape {
  const char* name;
  int width, height;
  HalfPelFn (HalfPelKernels::*set)[2][4];
};

const Shape kShapes[] = {{"16x16", 16, 16, &HalfPelKernels::block16x16},
                         {"8x8", 8, 8, &HalfPelKernels::block8x8},
                         {"16x8", 16, 8, &HalfPelKernels::block16x8},
                         {"8x4", 8, 4, &HalfPelKernels::block8x4}};

// Expected value of one output sample. Rounding type 1 lowers the bias by one, which matters only
// on a tie: samples 1 and 2 give (3 + 1) >> 1 = 2 with type 0 and 3 >> 1 = 1 with type 1. A plain
// copy ignores the rounding type.
int formula(const std::vector<std::uint8_t>& s, int stride, int x, int y, int position, int rounding) {
  // Called only for the neighbours a position needs: the source ends at the last sample used, so
  // fetching all four up front would run past it.
  auto at = [&](int i, int j) { return int{s[static_cast<std::size_t>(j * stride + i)]}; };
  switch (position) {
    case kHalfPelCopy:
      return at(x, y);
    case kHalfPelHorizontal:
      return (at(x, y) + at(x + 1, y) + 1 - rounding) >> 1;
    case kHalfPelVertical:
      return (at(x, y) + at(x, y + 1) + 1 - rounding) >> 1;
    default:
      return (at(x, y) + at(x + 1, y) + at(x, y + 1) + at(x + 1, y + 1) + 2 - rounding) >> 2;
  }
}

class HalfPel : public ::testing::TestWithParam<KernelLevel> {
 protected:
  // The kernels of the level this test instance runs for.
  const HalfPelKernels& kernels() const { return decoderKernels(GetParam()).halfpel; }
};

TEST_P(HalfPel, EveryShapePositionAndRoundingMatchesTheFormula) {
  // A fixed seed keeps a failure repeatable.
  std::mt19937 rng(141);
  std::uniform_int_distribution<int> sample(0, 255);
  for (const Shape& shape : kShapes) {
    for (int rounding = 0; rounding < 2; ++rounding) {
      for (int position = 0; position < 4; ++position) {
        // Bit 0 of the position asks for one more column and bit 1 for one more row, so position 3
        // of 16x8 reads 17 x 9 samples.
        const int readWidth = shape.width + (position & 1);
        const int readHeight = shape.height + (position >> 1);
        // Rows packed without a gap, then rows with 13 unused bytes between them, so a kernel that
        // confuses the stride with the width fails.
        for (int srcStride : {readWidth, readWidth + 13}) {
          // Exactly the bytes the kernel may read: the last row ends at the last sample used.
          std::vector<std::uint8_t> src(static_cast<std::size_t>((readHeight - 1) * srcStride + readWidth));
          for (auto& v : src) v = static_cast<std::uint8_t>(sample(rng));
          const int dstStride = shape.width + 5;
          // The 7s mark the five columns beside the block. The last row has no such columns, so
          // for 16x16 the buffer is 15 * 21 + 16 = 331 bytes.
          std::vector<std::uint8_t> dst(static_cast<std::size_t>((shape.height - 1) * dstStride + shape.width), 7);
          (kernels().*shape.set)[rounding][position](src.data(), dst.data(), srcStride, dstStride);
          for (int y = 0; y < shape.height; ++y) {
            // Runs over the marked columns too; the size test ends the last row at the block's
            // edge.
            for (int x = 0; x < dstStride && y * dstStride + x < static_cast<int>(dst.size()); ++x) {
              const int expected = x < shape.width ? formula(src, srcStride, x, y, position, rounding) : 7;
              ASSERT_EQ(dst[static_cast<std::size_t>(y * dstStride + x)], expected)
                  << shape.name << " position " << position << " rounding " << rounding << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST_P(HalfPel, RoundingTypesDifferOnlyAtExactHalves) {
  struct Case {
    int position;
    std::uint8_t a, b, c, d;  // s(0,0), s(1,0), s(0,1), s(1,1)
    // Expected results for rounding types 0 and 1.
    int rounded, truncated;
  };
  // A diagonal sum of 2 is the tie: 4 >> 2 = 1 against 3 >> 2 = 0. Sums of 1 and 3 give 0 and 1
  // with both types. The 255 rows need intermediate sums wider than 8 bits: (1020 + 2) >> 2 = 255.
  const Case cases[] = {
      {kHalfPelHorizontal, 1, 2, 0, 0, 2, 1},         {kHalfPelVertical, 1, 0, 2, 0, 2, 1},
      {kHalfPelDiagonal, 0, 1, 1, 0, 1, 0},           {kHalfPelDiagonal, 1, 1, 1, 0, 1, 1},
      {kHalfPelDiagonal, 0, 0, 0, 1, 0, 0},           {kHalfPelDiagonal, 255, 255, 255, 255, 255, 255},
      {kHalfPelHorizontal, 255, 255, 0, 0, 255, 255}, {kHalfPelVertical, 255, 0, 255, 0, 255, 255},
  };
  for (const Shape& shape : kShapes) {
    for (const Case& c : cases) {
      // A plane that repeats the 2x2 pattern, so every output sample sees the same four neighbours.
      const int stride = shape.width + 1;
      // One extra row and column, enough for the diagonal position, so all positions can share
      // this source.
      std::vector<std::uint8_t> src(static_cast<std::size_t>(stride * (shape.height + 1)));
      for (int y = 0; y <= shape.height; ++y) {
        for (int x = 0; x < stride; ++x) {
          const bool right = x & 1, down = y & 1;
          src[static_cast<std::size_t>(y * stride + x)] = down ? (right ? c.d : c.c) : (right ? c.b : c.a);
        }
      }
      for (int rounding = 0; rounding < 2; ++rounding) {
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(shape.width * shape.height));
        (kernels().*shape.set)[rounding][c.position](src.data(), dst.data(), stride, shape.width);
        // The first sample has a, b, c and d exactly in the places the case lists; a horizontal
        // average on an odd row would use c and d instead.
        EXPECT_EQ(dst[0], rounding == 0 ? c.rounded : c.truncated)
            << shape.name << " position " << c.position << " rounding " << rounding;
      }
    }
  }
}

// The averaging members: the rounding prediction averaged into what the destination holds, rounding up, on random
// content from sources of exactly the size the member may read; the columns beside the block stay as they were.
TEST_P(HalfPel, AveragingMembersAverageTheRoundingPredictionIntoTheDestination) {
  struct AveragingShape {
    const char* name;
    int width, height;
    // Indexed by position alone, as these members have no rounding choice.
    HalfPelFn (HalfPelKernels::*set)[4];
  };
  const AveragingShape shapes[] = {{"16x16", 16, 16, &HalfPelKernels::average16x16},
                                   {"8x8", 8, 8, &HalfPelKernels::average8x8}};
  std::mt19937 rng(143);
  std::uniform_int_distribution<int> sample(0, 255);
  for (const AveragingShape& shape : shapes) {
    for (int position = 0; position < 4; ++position) {
      const int readWidth = shape.width + (position & 1);
      const int readHeight = shape.height + (position >> 1);
      for (int srcStride : {readWidth, readWidth + 13}) {
        std::vector<std::uint8_t> src(static_cast<std::size_t>((readHeight - 1) * srcStride + readWidth));
        for (auto& v : src) v = static_cast<std::uint8_t>(sample(rng));
        const int dstStride = shape.width + 5;
        std::vector<std::uint8_t> dst(static_cast<std::size_t>((shape.height - 1) * dstStride + shape.width));
        // The old content is an input here, so it is random rather than a constant marker.
        for (auto& v : dst) v = static_cast<std::uint8_t>(sample(rng));
        // The kernel overwrites its second input, so the expected values need this copy.
        const std::vector<std::uint8_t> before = dst;
        (kernels().*shape.set)[position](src.data(), dst.data(), srcStride, dstStride);
        for (int y = 0; y < shape.height; ++y) {
          for (int x = 0; x < dstStride && y * dstStride + x < static_cast<int>(dst.size()); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * dstStride + x);
            // Two separate roundings, prediction first: samples 1 and 2 predict 2, and a
            // destination of 10 then becomes (10 + 2 + 1) >> 1 = 6.
            const int expected =
                x < shape.width ? (before[i] + formula(src, srcStride, x, y, position, 0) + 1) >> 1 : before[i];
            ASSERT_EQ(dst[i], expected) << shape.name << " position " << position << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_P(HalfPel, NotCodedCopyCopiesExactlyTheMacroblock) {
  // Equals 15 * 40 + 16: fifteen full strides and the 16 samples of the last row.
  std::vector<std::uint8_t> src(16 * 40 - 24);
  // Modulo 256 each row starts 24 higher than the one above, so the 16 rows all differ and a wrong
  // row or stride shows.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> dst(16 * 24, 3);
  kernels().copyNotCoded16x16(src.data(), dst.data(), 40, 24);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      ASSERT_EQ(dst[static_cast<std::size_t>(y * 24 + x)], x < 16 ? src[static_cast<std::size_t>(y * 40 + x)] : 3);
    }
  }
}

// Runs each test above once per level, with the level's name as the suffix of the test title.
INSTANTIATE_TEST_SUITE_P(, HalfPel, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
