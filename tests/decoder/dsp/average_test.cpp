// Prediction averages at every level: both widths, both rounding types and a range of row counts against the
// formula on random content, read from sources of exactly the size a member may read (ASan catches any read
// beyond) and written into destinations whose guard columns must stay untouched; and the cases where the rounding
// types differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/average.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using test::kAllLevels;
using test::levelName;

// kernels() looks up the averages for the level GetParam() names, so one test body runs unchanged
// at each level.
class NubraAverageKernels : public ::testing::TestWithParam<KernelLevel> {
 protected:
  const AverageKernels& kernels() const { return decoderKernels(GetParam()).average; }
};

// The members are pointers to arrays of two functions inside AverageKernels, indexed by rounding
// type. Binding them to kernels() with .* picks the level, and the index then picks the rounding.
struct Width {
  int width;
  AverageTwoFn (AverageKernels::*two)[2];
  AverageFourFn (AverageKernels::*four)[2];
};

const Width kWidths[] = {{16, &AverageKernels::two16, &AverageKernels::four16},
                         {8, &AverageKernels::two8, &AverageKernels::four8}};

TEST_P(NubraAverageKernels, EveryWidthRoundingAndRowCountMatchesTheFormula) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> sample(0, 255);
  for (const Width& shape : kWidths) {
    for (int rounding = 0; rounding < 2; ++rounding) {
      for (int rows : {1, 8, 15, 16, 23}) {
        // The first stride leaves no gap between rows; the second leaves 11 samples that belong to
        // no row.
        for (int srcStride : {shape.width, shape.width + 11}) {
          // Four planes one after another in one buffer of exactly the bytes the members read.
          const int planeSize = (rows - 1) * srcStride + shape.width;
          // Planes start rows * srcStride apart, but the last one ends with its final row's last
          // sample, so an over-read there leaves the allocation. Width 8, 15 rows and stride 19
          // give 3 * 285 + 274 = 1129 bytes.
          std::vector<std::uint8_t> src(static_cast<std::size_t>(3 * rows * srcStride + planeSize));
          for (auto& v : src) v = static_cast<std::uint8_t>(sample(rng));
          const std::uint8_t* plane[4];
          for (int p = 0; p < 4; ++p) plane[p] = src.data() + p * rows * srcStride;
          auto at = [&](int p, int x, int y) { return int{plane[p][y * srcStride + x]}; };
          const int dstStride = shape.width + 3;
          for (bool four : {false, true}) {
            // A fresh destination per call, filled with 7, keeps one member's output from hiding
            // what the next one failed to write.
            std::vector<std::uint8_t> dst(static_cast<std::size_t>(rows * dstStride), 7);
            if (four) {
              (kernels().*shape.four)[rounding](plane[0], plane[1], plane[2], plane[3], srcStride, dst.data(),
                                                dstStride, rows);
            } else {
              (kernels().*shape.two)[rounding](plane[0], plane[1], srcStride, dst.data(), dstStride, rows);
            }
            for (int y = 0; y < rows; ++y) {
              for (int x = 0; x < dstStride; ++x) {
                // Columns from shape.width on keep the fill value 7; a store wider than the block
                // shows up here.
                int expected = 7;
                if (x < shape.width && four) {
                  // Rounding type 1 lowers the bias from 2 to 1: a sum of 2 gives (2 + 2) >> 2 = 1
                  // with type 0 and (2 + 1) >> 2 = 0 with type 1.
                  expected = (at(0, x, y) + at(1, x, y) + at(2, x, y) + at(3, x, y) + 2 - rounding) >> 2;
                } else if (x < shape.width) {
                  expected = (at(0, x, y) + at(1, x, y) + 1 - rounding) >> 1;
                }
                ASSERT_EQ(dst[static_cast<std::size_t>(y * dstStride + x)], expected)
                    << shape.width << (four ? " four" : " two") << " rounding " << rounding << " rows " << rows
                    << " at " << x << "," << y;
              }
            }
          }
        }
      }
    }
  }
}

TEST_P(NubraAverageKernels, RoundingTypesDifferOnlyAtExactHalves) {
  // For two-source cases c and d are only placeholders and are not passed to the member.
  struct Case {
    bool four;
    std::uint8_t a, b, c, d;
    int rounding0, rounding1;
  };
  // In the row 255, 255, 255, 253 the sum is 1018: 1020 >> 2 = 255 with type 0, 1019 >> 2 = 254
  // with type 1.
  const Case cases[] = {
      {false, 0, 1, 0, 0, 1, 0},
      {false, 254, 255, 0, 0, 255, 254},
      {false, 10, 12, 0, 0, 11, 11},
      {true, 0, 0, 1, 1, 1, 0},
      {true, 255, 255, 255, 253, 255, 254},
      {true, 1, 0, 0, 0, 0, 0},
      {true, 255, 255, 255, 255, 255, 255},
  };
  for (const Width& shape : kWidths) {
    for (const Case& c : cases) {
      // Sixteen equal samples serve both widths. With a single row the source stride is never
      // needed to reach another one, so 0 will do.
      const std::vector<std::uint8_t> a(16, c.a), b(16, c.b), cc(16, c.c), d(16, c.d);
      for (int rounding = 0; rounding < 2; ++rounding) {
        std::uint8_t out[16];
        if (c.four) {
          (kernels().*shape.four)[rounding](a.data(), b.data(), cc.data(), d.data(), 0, out, 16, 1);
        } else {
          (kernels().*shape.two)[rounding](a.data(), b.data(), 0, out, 16, 1);
        }
        // Only the first shape.width samples are compared, since out is uninitialised beyond what
        // the width 8 members write.
        for (int x = 0; x < shape.width; ++x) {
          ASSERT_EQ(out[x], rounding ? c.rounding1 : c.rounding0)
              << shape.width << " samples " << int{c.a} << "," << int{c.b} << "," << int{c.c} << "," << int{c.d};
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, NubraAverageKernels, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
