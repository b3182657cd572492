#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/dsp/kernel_levels.h"

namespace {

using nubra::dsp::KernelLevel;
using nubra::dsp::PlanePointers;

using nubra::dsp::test::kEveryLevel;

// A picture of macroblocks with a guard column and row of 0xEE around the visible area.
struct Picture {
  int mbCols, mbRows, stride;
  std::vector<uint8_t> y, u, v;
  Picture(int cols, int rows) : mbCols(cols), mbRows(rows), stride(16 * cols + 32) {
    y.assign(static_cast<size_t>(stride * (16 * rows + 32)), 0xEE);
    u.assign(static_cast<size_t>(stride / 2 * (8 * rows + 16)), 0xEE);
    v.assign(u.size(), 0xEE);
  }
  PlanePointers planes() {
    return {y.data() + 16 * stride + 16, u.data() + 8 * (stride / 2) + 8, v.data() + 8 * (stride / 2) + 8};
  }
  uint8_t& Y(int x, int r) { return planes().y[r * stride + x]; }
  void fillVisible(const std::function<int(int, int)>& f) {
    for (int r = 0; r < 16 * mbRows; ++r)
      for (int x = 0; x < 16 * mbCols; ++x) Y(x, r) = static_cast<uint8_t>(f(x, r));
    for (int r = 0; r < 8 * mbRows; ++r)
      for (int x = 0; x < 8 * mbCols; ++x) {
        planes().u[r * (stride / 2) + x] = static_cast<uint8_t>(f(2 * x + 1, 2 * r));
        planes().v[r * (stride / 2) + x] = static_cast<uint8_t>(f(2 * x, 2 * r + 1));
      }
  }
};

struct Thresholds {
  uint8_t t1 = 1, tv = 20, th = 40;
};

Picture deblock(KernelLevel level, Picture& src, const std::vector<int8_t>& qMap, uint32_t mask, Thresholds t) {
  Picture dst(src.mbCols, src.mbRows);
  const auto fn = nubra::dsp::decoderKernels(level).post.deblockMacroblock;
  for (int mby = 0; mby < src.mbRows; ++mby)
    for (int mbx = 0; mbx < src.mbCols; ++mbx)
      EXPECT_EQ(fn(src.planes(), src.stride, dst.planes(), dst.stride, qMap.data(), src.mbCols, mask, mbx, mby, t.t1,
                   t.tv, t.th),
                0);
  return dst;
}

std::vector<int> lumaRow(Picture& p, int r, int from, int to) {
  std::vector<int> row;
  for (int x = from; x < to; ++x) row.push_back(p.Y(x, r));
  return row;
}

TEST(Deblock, StepAcrossAVerticalEdgeInDefaultAndDcOffsetMode) {
  Picture src(2, 2);
  src.fillVisible([](int x, int) { return x < 16 ? 100 : 110; });
  const std::vector<int8_t> q(4, 20);
  for (KernelLevel level : kEveryLevel) {
    // Six flat pairs per row, 24 per group: below a count threshold of 25 the default mode moves s4 and s5 by 2.
    Picture soft = deblock(level, src, q, 1, {1, 25, 40});
    // At the default threshold of 20 the group is flat and spans less than 2·QP: DC offset smoothing.
    Picture flat = deblock(level, src, q, 1, {1, 20, 40});
    for (int r = 0; r < 32; ++r) {
      EXPECT_EQ(lumaRow(soft, r, 11, 21), (std::vector<int>{100, 100, 100, 100, 102, 108, 110, 110, 110, 110}));
      EXPECT_EQ(lumaRow(flat, r, 11, 21), (std::vector<int>{100, 101, 101, 103, 104, 106, 108, 109, 109, 110}));
    }
  }
}

TEST(Deblock, RangeTestsOfFlatGroups) {
  // A step of 10 with QP 5 spans exactly 2·QP: a vertical-edge group is left alone (not default-filtered either),
  // a horizontal-edge group is smoothed.
  Picture columns(2, 2), rows(2, 2);
  columns.fillVisible([](int x, int) { return x < 16 ? 100 : 110; });
  rows.fillVisible([](int, int r) { return r < 16 ? 100 : 110; });
  const std::vector<int8_t> q(4, 5);
  for (KernelLevel level : kEveryLevel) {
    Picture v = deblock(level, columns, q, 1, {});
    Picture h = deblock(level, rows, q, 2, {});
    for (int r = 0; r < 32; ++r) EXPECT_EQ(lumaRow(v, r, 0, 32), lumaRow(columns, r, 0, 32));
    const std::vector<int> ramp{100, 101, 101, 103, 104, 106, 108, 109, 109, 110};
    for (int x = 0; x < 32; ++x) {
      std::vector<int> column;
      for (int r = 11; r < 21; ++r) column.push_back(h.Y(x, r));
      EXPECT_EQ(column, ramp) << "column " << x;
    }
  }
}

TEST(Deblock, CountExactlyAtTheThresholdSelectsDcOffsetMode) {
  // Five flat pairs per row (s7 to s8 rises by 2): 20 per group.
  Picture src(2, 2);
  src.fillVisible([](int x, int) { return x < 16 ? 100 : x < 19 ? 110 : 112; });
  const std::vector<int8_t> q(4, 20);
  for (KernelLevel level : kEveryLevel) {
    Picture at = deblock(level, src, q, 1, {1, 20, 40});
    Picture above = deblock(level, src, q, 1, {1, 21, 40});
    EXPECT_NE(at.Y(12, 0), 100);     // DC offset mode reaches s1
    EXPECT_EQ(above.Y(12, 0), 100);  // default mode changes s4 and s5 only
    EXPECT_NE(above.Y(15, 0), 100);
  }
}

TEST(Deblock, MaskZeroCopiesTheMacroblockAndNothingElse) {
  Picture src(3, 2);
  std::mt19937 rng(4);
  src.fillVisible([&](int, int) { return static_cast<int>(rng() & 0xFF); });
  const std::vector<int8_t> q(6, 31);
  for (KernelLevel level : kEveryLevel) {
    Picture dst = deblock(level, src, q, 0, {});
    EXPECT_EQ(dst.y, src.y);
    EXPECT_EQ(dst.u, src.u);
    EXPECT_EQ(dst.v, src.v);
  }
}

// Vector members give the portable bytes for every mask, on content that is blocky, smooth and noisy, with
// varied quantisers and thresholds.
TEST(Deblock, VectorMembersEqualPortableForEveryMask) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 6; ++trial) {
    Picture src(4, 3);
    const int amplitude = trial % 3 == 0 ? 255 : trial % 3 == 1 ? 3 : 24;
    std::vector<int> blockBase(64);
    for (auto& b : blockBase) b = 40 + static_cast<int>(rng() % 170);
    src.fillVisible([&](int x, int r) {
      return std::clamp(blockBase[static_cast<size_t>((r / 8) * 8 + x / 8) % 64] +
                            static_cast<int>(rng() % static_cast<unsigned>(amplitude)) - amplitude / 2,
                        0, 255);
    });
    std::vector<int8_t> q(12);
    for (auto& v : q) v = static_cast<int8_t>(1 + rng() % 31);
    const Thresholds t{static_cast<uint8_t>(trial == 5 ? 200 : trial % 3), static_cast<uint8_t>(10 + trial * 3),
                       static_cast<uint8_t>(20 + trial * 5)};
    for (uint32_t mask = 0; mask < 16; ++mask) {
      Picture reference = deblock(KernelLevel::Portable, src, q, mask, t);
      for (KernelLevel level : {KernelLevel::Mmx, KernelLevel::IntegerSse}) {
        Picture out = deblock(level, src, q, mask, t);
        EXPECT_TRUE(out.y == reference.y && out.u == reference.u && out.v == reference.v)
            << "trial " << trial << " mask " << mask;
      }
    }
  }
}

}  // namespace
