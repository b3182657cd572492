// Quarter-pel interpolation: every quarter position of every block shape in both rounding types and both
// compositions against a direct implementation written from the definition, and every member against the portable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "decoder/dsp/qpel.h"
#include "decoder/recon/quarter_pel.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using test::kAllLevels;
using test::levelName;
using test::portableKernels;

class QuarterPel : public ::testing::TestWithParam<KernelLevel> {
 protected:
  const DecoderKernelTable& table() const { return decoderKernels(GetParam()); }
};

int filter8(const int p[8], int r) {
  const int s = -p[0] + 3 * p[1] - 6 * p[2] + 20 * p[3] + 20 * p[4] - 6 * p[5] + 3 * p[6] - p[7];
  return std::clamp((8 * s + 128 - r) / 256, 0, 255);
}

TEST(QuarterPelFilter, RoundingTypeLowersTheResultOnlyAtExactMultiples) {
  // 8S + 128 = 256 (S = 16): 1 with rounding type 0, 0 with 1; S = 17 gives 1 either way.
  // 20 * p3 - 6 * p2 + ... = 16 with p3 = 1, p1 = 2 (3 * 2 = 6), p2 = 1 (-6): 20 + 6 - 6 - 4 (p7 = 4) = 16.
  const int p[8] = {0, 2, 1, 1, 0, 0, 0, 4};
  EXPECT_EQ(filter8(p, 0), 1);
  EXPECT_EQ(filter8(p, 1), 0);
  // The same eight samples as columns 0..7 of a row (position (2, 0)) and as rows 0..7 of a column (position
  // (0, 2)) give output 3 of that row or column; every block shape, every level.
  for (KernelLevel level : {KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse}) {
    const QpelKernels& q = decoderKernels(level).qpel;
    for (auto [width, rows] : {std::pair{16, 16}, std::pair{16, 8}, std::pair{8, 8}}) {
      const QpelBlockFn block = width == 16 ? q.block16 : q.block8;
      const int stride = width + 1;
      std::vector<std::uint8_t> row(static_cast<std::size_t>((rows + 1) * stride)), column = row;
      for (int t = 0; t < 8; ++t) {
        row[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(p[t]);
        column[static_cast<std::size_t>(t * stride)] = static_cast<std::uint8_t>(p[t]);
      }
      for (int r = 0; r < 2; ++r) {
        std::uint8_t out[16 * 16];
        block(row.data(), stride, out, 16, rows, 2, 0, r, 0);
        EXPECT_EQ(out[3], 1 - r) << width << "x" << rows << " horizontal, rounding " << r;
        block(column.data(), stride, out, 16, rows, 0, 2, r, 0);
        EXPECT_EQ(out[3 * 16], 1 - r) << width << "x" << rows << " vertical, rounding " << r;
      }
    }
  }
}

// The quarter-pel prediction written straight from its definition: mirrored extension of the fetched
// (w + 1) x (h + 1) block, 8-tap half-sample values, and the averaging table.
class DirectQuarterPel {
 public:
  DirectQuarterPel(const std::uint8_t* src, int stride, int w, int h, int r)
      : src_(src), stride_(stride), w_(w), h_(h), r_(r) {}

  int output(int fx, int fy, int i, int j, bool old) const {
    const int dx = fx == 3, dy = fy == 3;
    if (fx == 0 && fy == 0) return e(i, j);
    if (fx == 0) return fy == 2 ? v(i, j) : avg(e(i, j + dy), v(i, j));
    if (fy == 0) return fx == 2 ? hh(i, j) : avg(e(i + dx, j), hh(i, j));
    if (fx == 2) return fy == 2 ? c(i, j) : avg(hh(i, j + dy), c(i, j));
    if (fy == 2) return old ? avg(v(i + dx, j), c(i, j)) : qv(i, j, fx);
    return old ? avg4(e(i + dx, j + dy), hh(i, j + dy), v(i + dx, j), c(i, j)) : avg(q(i, j + dy, fx), qv(i, j, fx));
  }

 private:
  int mirror(int k, int size) const { return k < 0 ? -1 - k : (k > size ? 2 * size + 1 - k : k); }
  int e(int i, int j) const { return src_[mirror(j, h_) * stride_ + mirror(i, w_)]; }
  int avg(int a, int b) const { return (a + b + 1 - r_) >> 1; }
  int avg4(int a, int b, int c, int d) const { return (a + b + c + d + 2 - r_) >> 2; }
  int hh(int i, int j) const {
    int p[8];
    for (int t = 0; t < 8; ++t) p[t] = e(i - 3 + t, j);
    return filter8(p, r_);
  }
  int v(int i, int j) const {
    int p[8];
    for (int t = 0; t < 8; ++t) p[t] = e(i, j - 3 + t);
    return filter8(p, r_);
  }
  int c(int i, int j) const {
    int p[8];
    for (int t = 0; t < 8; ++t) p[t] = hh(i, j - 3 + t);
    return filter8(p, r_);
  }
  int q(int i, int j, int fx) const { return avg(e(i + (fx == 3), j), hh(i, j)); }
  int qv(int i, int j, int fx) const {
    int p[8];
    for (int t = 0; t < 8; ++t) p[t] = q(i, j - 3 + t, fx);
    return filter8(p, r_);
  }

  const std::uint8_t* src_;
  int stride_, w_, h_, r_;
};

TEST_P(QuarterPel, EveryPositionRoundingAndCompositionMatchesTheDefinition) {
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{16, 16}, {16, 8}, {8, 8}};
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> sample(0, 255);
  for (const Shape& shape : shapes) {
    const int stride = shape.w + 9;
    // Exactly the (w + 1) x (h + 1) samples the operation may read.
    std::vector<std::uint8_t> src(static_cast<std::size_t>(shape.h * stride + shape.w + 1));
    for (auto& s : src) s = static_cast<std::uint8_t>(sample(rng));
    for (int r = 0; r < 2; ++r) {
      const DirectQuarterPel direct(src.data(), stride, shape.w, shape.h, r);
      for (bool old : {false, true}) {
        for (int fy = 0; fy < 4; ++fy) {
          for (int fx = 0; fx < 4; ++fx) {
            const int dstStride = shape.w + 3;
            std::vector<std::uint8_t> dst(static_cast<std::size_t>((shape.h - 1) * dstStride + shape.w));
            recon::predictQuarterPel(table(), src.data(), stride, dst.data(), dstStride, shape.w, shape.h, fx,
                                     fy, r, old);
            for (int j = 0; j < shape.h; ++j) {
              for (int i = 0; i < shape.w; ++i) {
                ASSERT_EQ(dst[static_cast<std::size_t>(j * dstStride + i)], direct.output(fx, fy, i, j, old))
                    << shape.w << "x" << shape.h << " position (" << fx << "," << fy << ") rounding " << r
                    << (old ? " old" : " new") << " at " << i << "," << j;
              }
            }
          }
        }
      }
    }
  }
}

TEST_P(QuarterPel, ConstantBlocksStayConstantAndCompositionsDifferOnTexture) {
  std::vector<std::uint8_t> flat(17 * 17, 93), out(256);
  for (int r = 0; r < 2; ++r) {
    for (int f = 1; f < 16; ++f) {
      for (bool old : {false, true}) {
        recon::predictQuarterPel(table(), flat.data(), 17, out.data(), 16, 16, 16, f & 3, f >> 2, r, old);
        ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 93; }))
            << "position " << f << " rounding " << r;
      }
    }
  }
  std::mt19937 rng(503);
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<std::uint8_t> noise(17 * 17);
  for (auto& s : noise) s = static_cast<std::uint8_t>(sample(rng));
  std::vector<std::uint8_t> oldOut(256), newOut(256);
  recon::predictQuarterPel(table(), noise.data(), 17, oldOut.data(), 16, 16, 16, 1, 1, 0, true);
  recon::predictQuarterPel(table(), noise.data(), 17, newOut.data(), 16, 16, 16, 1, 1, 0, false);
  EXPECT_NE(oldOut, newOut);
}

// A whole-sample vector copies the block, reading exactly its own w x h samples (ASan catches any read beyond).
TEST_P(QuarterPel, WholeSampleVectorsCopyOnlyTheBlock) {
  std::vector<std::uint8_t> src(15 * 20 + 16), dst(256);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i);
  recon::predictQuarterPel(table(), src.data(), 20, dst.data(), 16, 16, 16, 0, 0, 1, true);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(dst[static_cast<std::size_t>(16 * j + i)], src[static_cast<std::size_t>(20 * j + i)]);
  }
}

// The whole-block members against the portable one: every position, both rounding types, both compositions,
// every block shape, storing and averaging, on random content and on extreme (0/255) content, which makes every
// filter overshoot. Sources hold exactly the samples a member may read (ASan catches any read beyond); the
// destination starts random and has a guard around the block.
TEST_P(QuarterPel, WholeBlockMembersEqualThePortableOne) {
  struct Shape {
    int w, rows;
    QpelBlockFn QpelKernels::*role;
  };
  const Shape shapes[] = {{16, 16, &QpelKernels::block16},   {16, 8, &QpelKernels::block16},
                          {8, 8, &QpelKernels::block8},      {16, 16, &QpelKernels::average16},
                          {8, 8, &QpelKernels::average8}};
  std::mt19937 rng(1142);
  std::uniform_int_distribution<int> sample(0, 255), extreme(0, 1);
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 12; ++round) {
      const int srcStride = shape.w + 1 + round % 5;
      for (int variant = 0; variant < 4; ++variant) {
        const int r = variant & 1, old = variant >> 1;
        for (int f = 1; f < 16; ++f) {
          const int fx = f & 3, fy = f >> 2;
          // The block's own rows, and one more where it filters vertically.
          const int readRows = fy == 0 ? shape.rows : shape.rows + 1;
          std::vector<std::uint8_t> src(static_cast<std::size_t>((readRows - 1) * srcStride + shape.w + 1));
          for (auto& v : src) v = static_cast<std::uint8_t>(round % 2 ? sample(rng) : 255 * extreme(rng));
          const int dstStride = shape.w + 2;
          std::vector<std::uint8_t> before(static_cast<std::size_t>(shape.rows * dstStride + 2));
          for (auto& v : before) v = static_cast<std::uint8_t>(sample(rng));
          std::vector<std::uint8_t> want = before, got = before;
          (portableKernels().qpel.*shape.role)(src.data(), srcStride, want.data() + 1, dstStride, shape.rows, fx, fy,
                                               r, old);
          (table().qpel.*shape.role)(src.data(), srcStride, got.data() + 1, dstStride, shape.rows, fx, fy, r, old);
          ASSERT_EQ(got, want) << shape.w << "x" << shape.rows << " position (" << fx << "," << fy << ") rounding " << r
                               << (old ? " old" : " new") << " round " << round;
          for (int k = 0; k < static_cast<int>(got.size()); ++k) {
            const int row = (k - 1) / dstStride, column = (k - 1) % dstStride;  // from the block's first sample
            const bool inBlock = k >= 1 && row < shape.rows && column < shape.w;
            if (!inBlock) {
              ASSERT_EQ(got[static_cast<std::size_t>(k)], before[static_cast<std::size_t>(k)]) << "guard at " << k;
            }
          }
        }
      }
    }
  }
}

// An averaging role stores the rounded-up average of the destination and what the storing role predicts, at
// every position, shape and composition.
TEST_P(QuarterPel, AveragingRolesAverageThePredictionIntoTheDestination) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> sample(0, 255);
  const QpelKernels& q = table().qpel;
  for (auto [w, store, average] : {std::tuple{16, q.block16, q.average16}, std::tuple{8, q.block8, q.average8}}) {
    // w + 1 rows of the stride w + 5: the block and the row below it that the vertical filter reads.
    std::vector<std::uint8_t> src(static_cast<std::size_t>((w + 1) * (w + 5)));
    for (auto& v : src) v = static_cast<std::uint8_t>(sample(rng));
    for (int f = 1; f < 32; ++f) {
      const int fx = f & 3, fy = (f >> 2) & 3, old = f >> 4, r = f & 1;
      std::vector<std::uint8_t> destination(static_cast<std::size_t>(w * w)), prediction = destination;
      for (auto& v : destination) v = static_cast<std::uint8_t>(sample(rng));
      std::vector<std::uint8_t> averaged = destination;
      store(src.data(), w + 5, prediction.data(), w, w, fx, fy, r, old);
      average(src.data(), w + 5, averaged.data(), w, w, fx, fy, r, old);
      for (std::size_t k = 0; k < averaged.size(); ++k) {
        ASSERT_EQ(averaged[k], (destination[k] + prediction[k] + 1) >> 1)
            << w << " position (" << fx << "," << fy << ") old " << old << " at " << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, QuarterPel, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
