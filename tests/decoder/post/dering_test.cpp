/*
 * Tests the block activity measure and the dering filter, first through single kernel calls, then
 * through the whole-picture pass. The kernel calls share a DeringMaps: activity is measured or
 * planted there, deringBlock combines it with the previous picture's flags into currentFlags, and
 * exchangeDeringFlags must run between pictures to turn those into the previous ones. Samples are
 * filtered in place, so the tests copy a block or plane before a call and compare afterwards. The
 * IntegerSse level has its own test because it decides by sample range, not by activity.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "decoder/dsp/kernel_table.h"

namespace {

using nubra::dsp::BlockVector;
using nubra::dsp::DeringMaps;
using nubra::dsp::KernelLevel;

const auto& portableKernels() { return nubra::dsp::decoderKernels(KernelLevel::Portable).post; }

// A 64 × 64 luma plane (8 × 8 blocks); block (bx, by) starts at (8bx, 8by).
struct Plane {
  static constexpr int kSize = 64;
  // The vector type is spelled out because a member initialiser cannot use parentheses directly,
  // and braces would mean a list of two samples instead of 4096 samples of 100.
  std::vector<uint8_t> samples = std::vector<uint8_t>(kSize * kSize, 100);
  uint8_t* data() { return samples.data(); }
  uint8_t& at(int x, int y) { return samples[static_cast<size_t>(y * kSize + x)]; }
  // Returns a copy, so a block saved before a filter call is not altered by it.
  std::vector<uint8_t> block(int bx, int by) {
    std::vector<uint8_t> out;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) out.push_back(at(8 * bx + c, 8 * by + r));
    return out;
  }
};

TEST(Dering, BlockActivityIsTheSumOfDeviationsFromTheRoundedMean) {
  DeringMaps maps;
  nubra::dsp::initDeringMaps(maps, 64, 64);
  Plane p;
  // The sum is 32 × 10 = 320, the mean 320 / 64 = 5, and all 64 samples deviate by 5, which gives
  // 320.
  for (int i = 0; i < 64; ++i) p.at(8 + i % 8, 8 + i / 8) = i < 32 ? 10 : 0;                 // mean 5: activity 320
  // The sum 319 still rounds to a mean of 5. The deviations are 31 × 5 + 4 + 32 × 5 = 319, one
  // below the value at which the next test expects smoothing to start.
  for (int i = 0; i < 64; ++i) p.at(16 + i % 8, 8 + i / 8) = i < 31 ? 10 : i == 31 ? 9 : 0;  // 319
  portableKernels().blockActivity(maps, p.data(), 64, 64, 64, 4, 1, 1, 0);
  portableKernels().blockActivity(maps, p.data(), 64, 64, 64, 4, 2, 1, 0);
  // The last argument selects the plane. A 32-sample width has 4 blocks per row, so block (1, 1)
  // is entry 5 of the U map, where it is entry 9 of the luma map.
  portableKernels().blockActivity(maps, p.data(), 32, 32, 64, 4, 1, 1, 1);
  EXPECT_EQ(maps.lumaActivity[1 * 8 + 1], 320u);
  EXPECT_EQ(maps.lumaActivity[1 * 8 + 2], 319u);
  EXPECT_EQ(maps.uActivity[1 * 4 + 1], 320u);
}

// Smooth content with small bumps that the sigma filter flattens.
void fillBumpy(Plane& p, uint32_t seed) {
  // The fixed seed makes the content repeatable: a second plane filled with the same seed has the
  // same samples.
  std::mt19937 rng(seed);
  for (auto& s : p.samples) s = static_cast<uint8_t>(100 + rng() % 5);
}

TEST(Dering, ActivityThresholdAndFlagsCarriedAlongTheMotion) {
  Plane p;
  fillBumpy(p, 1);
  DeringMaps maps;
  nubra::dsp::initDeringMaps(maps, 64, 64);
  const auto dering = portableKernels().deringBlock;
  const auto untouched = p.block(3, 3);

  // Activity is planted instead of measured, so the limit can be hit exactly: 319 leaves block and
  // flag alone, 320 smooths.
  maps.lumaActivity[3 * 8 + 3] = 319;
  dering(maps, p.data(), 64, 64, 64, 8, 3, 3, 0, 0, {}, 1);
  EXPECT_EQ(p.block(3, 3), untouched);
  EXPECT_EQ(maps.currentFlags[3 * 8 + 3], 0);

  maps.lumaActivity[3 * 8 + 3] = 320;
  dering(maps, p.data(), 64, 64, 64, 8, 3, 3, 0, 0, {}, 1);
  EXPECT_NE(p.block(3, 3), untouched);
  EXPECT_EQ(maps.currentFlags[3 * 8 + 3], 11);  // (8 + 3) × 320 / 320

  // Next picture: the block's flag 2 lies one block to the right of (3, 4); the vector points there.
  nubra::dsp::exchangeDeringFlags(maps);
  maps.previousFlags[4 * 8 + 4] = 2;
  // With no activity of its own, the block can be smoothed only because of the flag it picks up
  // through the vector.
  maps.lumaActivity[4 * 8 + 3] = 0;
  const auto before = p.block(3, 4);
  // Vectors count half samples: 16 is 8 samples, one block to the right, which leads from block
  // (3, 4) to the flag at (4, 4).
  dering(maps, p.data(), 64, 64, 64, 8, 3, 4, 0, 0, BlockVector{16, 0}, 1);
  EXPECT_NE(p.block(3, 4), before);
  // A carried flag loses one per picture: 2 arrives as 1.
  EXPECT_EQ(maps.currentFlags[4 * 8 + 3], 1);

  // An intra block carries nothing; a vector out of the picture carries nothing.
  maps.previousFlags[4 * 8 + 3] = 5;
  const auto intraBefore = p.block(3, 4);
  // The zero vector points straight at the flag 5 planted above, so it is the intra argument alone
  // that stops it from being carried.
  dering(maps, p.data(), 64, 64, 64, 8, 3, 4, 0, 1, {}, 1);
  EXPECT_EQ(p.block(3, 4), intraBefore);
  EXPECT_EQ(maps.currentFlags[4 * 8 + 3], 0);
  // -80 half samples are five blocks to the left, from column 3 to column -2.
  dering(maps, p.data(), 64, 64, 64, 8, 3, 4, 0, 0, BlockVector{-16 * 5, 0}, 1);
  EXPECT_EQ(maps.currentFlags[4 * 8 + 3], 0);

  // Next picture: flag 1 carries 0, so the block is not smoothed again.
  nubra::dsp::exchangeDeringFlags(maps);
  // Planted after the exchange, which would otherwise have moved it to the other map.
  maps.previousFlags[4 * 8 + 3] = 1;
  const auto settled = p.block(3, 4);
  dering(maps, p.data(), 64, 64, 64, 8, 3, 4, 0, 0, {}, 1);
  EXPECT_EQ(p.block(3, 4), settled);
}

TEST(Dering, ApplyZeroOnlyUpdatesTheFlags) {
  Plane p;
  fillBumpy(p, 2);
  DeringMaps maps;
  nubra::dsp::initDeringMaps(maps, 64, 64);
  maps.lumaActivity[2 * 8 + 2] = 640;
  const auto before = p.samples;
  portableKernels().deringBlock(maps, p.data(), 64, 64, 64, 4, 2, 2, 0, 0, {}, 0);
  EXPECT_EQ(p.samples, before);
  // (4 + 3) × 640 / 320 = 14. The flag is computed even though no sample is written, so later
  // pictures can still carry it on.
  EXPECT_EQ(maps.currentFlags[2 * 8 + 2], 14);
}

TEST(Dering, QuantiserZeroKeepsOnlyEqualOrNearNeighbours) {
  // A checkerboard of 100 and 102: every neighbour either equals the centre or differs by 2, so with QP 0
  // (thresholds 0 and 1) nothing contributes but the centre; with QP 6 the board is smoothed.
  Plane p;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) p.at(x, y) = (x + y) % 2 ? 102 : 100;
  DeringMaps maps;
  nubra::dsp::initDeringMaps(maps, 64, 64);
  // Well above 320, so the filter runs in both calls below and only the quantiser decides whether
  // the samples change.
  maps.lumaActivity[2 * 8 + 2] = 1000;
  const auto board = p.block(2, 2);
  portableKernels().deringBlock(maps, p.data(), 64, 64, 64, 0, 2, 2, 0, 1, {}, 1);
  EXPECT_EQ(p.block(2, 2), board);
  portableKernels().deringBlock(maps, p.data(), 64, 64, 64, 6, 2, 2, 0, 1, {}, 1);
  EXPECT_NE(p.block(2, 2), board);
}

TEST(Dering, IntegerSseLevelSmoothsByRangeWithoutActivity) {
  const auto& isse = nubra::dsp::decoderKernels(KernelLevel::IntegerSse).post;
  const auto& mmx = nubra::dsp::decoderKernels(KernelLevel::Mmx).post;
  // Comparing the function pointers shows that the Mmx level uses the portable members, so the
  // tests above cover it as well.
  EXPECT_EQ(mmx.deringBlock, portableKernels().deringBlock);
  EXPECT_EQ(mmx.blockActivity, portableKernels().blockActivity);
  EXPECT_NE(isse.deringBlock, portableKernels().deringBlock);

  DeringMaps maps;
  nubra::dsp::initDeringMaps(maps, 64, 64);
  Plane p;
  isse.blockActivity(maps, p.data(), 64, 64, 64, 4, 2, 2, 0);
  EXPECT_EQ(maps.lumaActivity[2 * 8 + 2], 0u);  // measures nothing

  // Range 15: unchanged.
  for (int i = 0; i < 64; ++i) p.at(16 + i % 8, 16 + i / 8) = static_cast<uint8_t>(100 + (i % 2) * 15);
  // Since 8 is even, i % 2 follows the column: the block holds vertical stripes of 100 and 115.
  const auto narrow = p.block(2, 2);
  isse.deringBlock(maps, p.data(), 64, 64, 64, 8, 2, 2, 0, 0, {}, 1);
  EXPECT_EQ(p.block(2, 2), narrow);

  // A ringing block: the bumps shrink, the result stays within the block's range.
  fillBumpy(p, 3);
  // Both outliers lie inside block (2, 2), which covers 16 to 23 in each direction, and set its
  // range to 130 − 90 = 40.
  p.at(20, 20) = 130;
  p.at(21, 18) = 90;
  isse.deringBlock(maps, p.data(), 64, 64, 64, 8, 2, 2, 0, 0, {}, 0);
  EXPECT_EQ(p.at(20, 20), 130);  // apply 0
  isse.deringBlock(maps, p.data(), 64, 64, 64, 8, 2, 2, 0, 0, {}, 1);
  for (uint8_t s : p.block(2, 2)) {
    EXPECT_GE(s, 90);
    EXPECT_LE(s, 130);
  }
  // Sample (17, 17), value v, A = min(24, (40 + 2) / 5) = 8, B = min(10, 2 + 0 + 3) = 5: its weight 256 − 120.
  Plane q;
  // Rebuilds the unfiltered input from the same seed, because p has been smoothed in place. The
  // expected value uses original neighbours only, so the filter must not read samples it has
  // already smoothed.
  fillBumpy(q, 3);
  q.at(20, 20) = 130;
  q.at(21, 18) = 90;
  int sum = 0;
  const int c = q.at(17, 17);
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx || dy) {
        const int n = q.at(17 + dx, 17 + dy);
        // A neighbour further than A from the centre is replaced by the centre value, so that the
        // weights still add up to 256.
        sum += (n < c - 8 || n > c + 8) ? c : n;
      }
  // The 24 neighbours weigh 5 each and the centre 256 − 120 = 136; adding 128 rounds. A centre of
  // 100 among neighbours of 104 would give (13600 + 12480 + 128) >> 8 = 102.
  EXPECT_EQ(p.at(17, 17), (c * (256 - 24 * 5) + 5 * sum + 128) >> 8);
}

}  // namespace

#include "decoder/decoder_instance.h"
#include "decoder/post/dering.h"

namespace {

// Only macroblocks off the outer ring are smoothed: with two rows or columns there are none.
TEST(Dering, PicturesWithoutInteriorMacroblocksAreNotSmoothed) {
  for (const auto& [cols, rows] : std::array<std::pair<int, int>, 3>{{{2, 6}, {6, 2}, {1, 1}}}) {
    const int stride = 16 * cols + 32;
    // The visible picture has a border of 16 luma samples on each side, 8 for chroma; the plane
    // pointers below skip it.
    std::vector<uint8_t> luma(static_cast<size_t>(stride * (16 * rows + 32)));
    std::vector<uint8_t> chroma(static_cast<size_t>(stride / 2 * (8 * rows + 16)));
    std::mt19937 rng(9);
    // Noise has high activity, so a macroblock that was wrongly visited would show a change.
    for (auto& s : luma) s = static_cast<uint8_t>(rng());
    for (auto& s : chroma) s = static_cast<uint8_t>(rng());
    // The per-macroblock maps have one extra entry on every side, hence cols + 2 and rows + 2,
    // with six vectors for each entry.
    std::vector<int8_t> q(static_cast<size_t>((cols + 2) * (rows + 2)), 10);
    std::vector<int32_t> types(q.size(), 1);
    std::vector<nubra::MotionVector> vectors(q.size() * 6);
    nubra::DecoderCore core{};
    core.kernels = &nubra::dsp::decoderKernels(KernelLevel::Portable);
    core.lumaStride = stride;
    core.chromaStride = stride / 2;
    core.postProcessingMask = 63;
    core.quantiserMap = {q.data(), cols + 2, rows + 2};
    core.mbTypeMap = {types.data(), cols + 2, rows + 2};
    core.motionVectors = vectors.data();
    nubra::PicturePlanes picture{luma.data() + 16 * stride + 16, chroma.data() + 8 * (stride / 2) + 8,
                                 chroma.data() + 8 * (stride / 2) + 8};
    DeringMaps maps;
    nubra::dsp::initDeringMaps(maps, 16 * cols, 16 * rows);
    const auto lumaBefore = luma, chromaBefore = chroma;
    nubra::post::deringFrame(core, maps, picture, 16 * cols, 16 * rows, cols, rows, 1);
    EXPECT_EQ(luma, lumaBefore) << cols << "x" << rows;
    EXPECT_EQ(chroma, chromaBefore);
    // Counter-check: without it the test would also pass if deringFrame never smoothed anything.
    // The width stays 6, so the copied strides remain valid and only the maps and planes that
    // depend on the row count are replaced.
    if (cols == 6) {
      // Four rows and more: the interior macroblocks of the same content are smoothed.
      nubra::DecoderCore taller = core;
      std::vector<uint8_t> big(static_cast<size_t>(stride * (16 * 4 + 32)));
      for (auto& s : big) s = static_cast<uint8_t>(rng());
      std::vector<int8_t> q4(static_cast<size_t>((cols + 2) * 6), 10);
      std::vector<int32_t> t4(q4.size(), 1);
      std::vector<nubra::MotionVector> v4(q4.size() * 6);
      taller.quantiserMap = {q4.data(), cols + 2, 6};
      taller.mbTypeMap = {t4.data(), cols + 2, 6};
      taller.motionVectors = v4.data();
      std::vector<uint8_t> c4(static_cast<size_t>(stride / 2 * (8 * 4 + 16)), 128);
      nubra::PicturePlanes p4{big.data() + 16 * stride + 16, c4.data() + 8 * (stride / 2) + 8,
                              c4.data() + 8 * (stride / 2) + 8};
      DeringMaps m4;
      nubra::dsp::initDeringMaps(m4, 16 * cols, 64);
      const auto before = big;
      nubra::post::deringFrame(taller, m4, p4, 16 * cols, 64, cols, 4, 1);
      EXPECT_NE(big, before);
    }
  }
}

}  // namespace
