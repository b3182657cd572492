// Quarter-pel interpolation: the filter passes at every level, and every quarter position of every block shape
// in both rounding types and both compositions against a direct implementation written from the definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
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

// The passes over every width, a range of row counts and both rounding types, on random and on extreme (0/255)
// content, which makes the filter overshoot. Sources hold exactly the samples a pass may read (ASan catches any
// read beyond); destinations keep a guard column that must stay untouched.
TEST_P(QuarterPel, FilterPassesMatchTheFilter) {
  struct Pass {
    const char* name;
    QpelPassFn QpelKernels::*role;
    int width;
    bool horizontal;
  };
  const Pass passes[] = {{"horizontal16", &QpelKernels::horizontal16, 16, true},
                         {"horizontal8", &QpelKernels::horizontal8, 8, true},
                         {"vertical16", &QpelKernels::vertical16, 16, false},
                         {"vertical8", &QpelKernels::vertical8, 8, false}};
  std::mt19937 rng(142);
  std::uniform_int_distribution<int> sample(0, 255), extreme(0, 1);
  for (const Pass& pass : passes) {
    for (int i = 0; i < 240; ++i) {
      const int rows = 1 + i % 23;
      const int r = i % 4 < 2 ? 0 : 1;
      const int readWidth = pass.horizontal ? pass.width + 7 : pass.width;
      const int readRows = pass.horizontal ? rows : rows + 7;
      const int srcStride = readWidth + (i % 3) * 5;
      std::vector<std::uint8_t> src(static_cast<std::size_t>((readRows - 1) * srcStride + readWidth));
      for (auto& v : src) v = static_cast<std::uint8_t>(i % 2 ? sample(rng) : 255 * extreme(rng));
      const int dstStride = pass.width + 1;
      std::vector<std::uint8_t> dst(static_cast<std::size_t>(rows * dstStride), 7);
      (table().qpel.*pass.role)(src.data(), srcStride, dst.data(), dstStride, rows, r);
      for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < pass.width; ++k) {
          int p[8];
          for (int t = 0; t < 8; ++t) {
            p[t] = pass.horizontal ? src[static_cast<std::size_t>(j * srcStride + k + t)]
                                   : src[static_cast<std::size_t>((j + t) * srcStride + k)];
          }
          ASSERT_EQ(dst[static_cast<std::size_t>(j * dstStride + k)], filter8(p, r))
              << pass.name << ", case " << i << " row " << j << " output " << k;
        }
        ASSERT_EQ(dst[static_cast<std::size_t>(j * dstStride + pass.width)], 7) << pass.name << " guard, case " << i;
      }
    }
  }
}

// The fetch: every row copied and mirrored at its own edges, reading exactly the rows of width + 1 samples and
// writing exactly columns -3..width + 3 (guard bytes around them stay untouched).
TEST_P(QuarterPel, FetchMirrorsEachRowAtItsOwnEdges) {
  std::mt19937 rng(143);
  std::uniform_int_distribution<int> sample(0, 255);
  for (int width : {16, 8}) {
    const QpelFetchFn fetch = width == 16 ? table().qpel.fetch16 : table().qpel.fetch8;
    for (int rows : {1, 9, 17}) {
      const int srcStride = width + 1 + rows % 4;
      std::vector<std::uint8_t> src(static_cast<std::size_t>((rows - 1) * srcStride + width + 1));
      for (auto& v : src) v = static_cast<std::uint8_t>(sample(rng));
      const int dstStride = 32;
      std::vector<std::uint8_t> dst(static_cast<std::size_t>(rows * dstStride), 0xA5);
      fetch(src.data(), srcStride, dst.data() + 4, dstStride, rows);
      for (int j = 0; j < rows; ++j) {
        for (int col = -4; col < dstStride - 4; ++col) {
          const int mirrored = col < 0 ? -1 - col : (col > width ? 2 * width + 1 - col : col);
          const int expected =
              col < -3 || col > width + 3 ? 0xA5 : src[static_cast<std::size_t>(j * srcStride + mirrored)];
          ASSERT_EQ(dst[static_cast<std::size_t>(j * dstStride + 4 + col)], expected)
              << "width " << width << " rows " << rows << " at " << col << "," << j;
        }
      }
    }
  }
}

TEST(QuarterPelFilter, RoundingTypeLowersTheResultOnlyAtExactMultiples) {
  // 8S + 128 = 256 (S = 16): 1 with rounding type 0, 0 with 1; S = 17 gives 1 either way.
  // 20 * p3 - 6 * p2 + ... = 16 with p3 = 1, p1 = 2 (3 * 2 = 6), p2 = 1 (-6): 20 + 6 - 6 - 4 (p7 = 4) = 16.
  const int p[8] = {0, 2, 1, 1, 0, 0, 0, 4};
  EXPECT_EQ(filter8(p, 0), 1);
  EXPECT_EQ(filter8(p, 1), 0);
  std::uint8_t row[23] = {0, 2, 1, 1, 0, 0, 0, 4};
  std::uint8_t column[23 * 16] = {};
  for (int t = 0; t < 8; ++t) column[16 * t] = static_cast<std::uint8_t>(p[t]);
  for (KernelLevel level : {KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse}) {
    const QpelKernels& q = decoderKernels(level).qpel;
    for (QpelPassFn pass : {q.horizontal16, q.horizontal8}) {
      std::uint8_t out[16];
      pass(row, 23, out, 16, 1, 0);
      EXPECT_EQ(out[0], 1);
      pass(row, 23, out, 16, 1, 1);
      EXPECT_EQ(out[0], 0);
    }
    for (QpelPassFn pass : {q.vertical16, q.vertical8}) {
      std::uint8_t out[16];
      pass(column, 16, out, 16, 1, 0);
      EXPECT_EQ(out[0], 1);
      pass(column, 16, out, 16, 1, 1);
      EXPECT_EQ(out[0], 0);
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
  auto scratch = std::make_unique<recon::QuarterPelScratch>();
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
            recon::predictQuarterPel(table(), *scratch, src.data(), stride, dst.data(), dstStride, shape.w, shape.h, fx,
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
  auto scratch = std::make_unique<recon::QuarterPelScratch>();
  std::vector<std::uint8_t> flat(17 * 17, 93), out(256);
  for (int r = 0; r < 2; ++r) {
    for (int f = 1; f < 16; ++f) {
      for (bool old : {false, true}) {
        recon::predictQuarterPel(table(), *scratch, flat.data(), 17, out.data(), 16, 16, 16, f & 3, f >> 2, r, old);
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
  recon::predictQuarterPel(table(), *scratch, noise.data(), 17, oldOut.data(), 16, 16, 16, 1, 1, 0, true);
  recon::predictQuarterPel(table(), *scratch, noise.data(), 17, newOut.data(), 16, 16, 16, 1, 1, 0, false);
  EXPECT_NE(oldOut, newOut);
}

TEST_P(QuarterPel, WholeSampleVectorsCopyWithoutTouchingTheScratch) {
  auto scratch = std::make_unique<recon::QuarterPelScratch>();
  std::fill(reinterpret_cast<std::uint8_t*>(scratch.get()),
            reinterpret_cast<std::uint8_t*>(scratch.get()) + sizeof(recon::QuarterPelScratch), std::uint8_t{0xA5});
  std::vector<std::uint8_t> src(15 * 20 + 16), dst(256);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i);
  recon::predictQuarterPel(table(), *scratch, src.data(), 20, dst.data(), 16, 16, 16, 0, 0, 1, true);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(dst[static_cast<std::size_t>(16 * j + i)], src[static_cast<std::size_t>(20 * j + i)]);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(scratch.get());
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(recon::QuarterPelScratch), [](std::uint8_t b) { return b == 0xA5; }));
}

INSTANTIATE_TEST_SUITE_P(, QuarterPel, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
