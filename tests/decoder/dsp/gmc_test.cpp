// Global motion compensation kernels at every level: equal to the portable members on random warps (positions
// wrap to 16 bits like the portable member), the identity warp for every accuracy, a far-outside warp that reads
// the clamped corner, and the 1/16-sample bilinear block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/gmc.h"
#include "kernel_levels.h"

namespace nubra::dsp {
namespace {

using test::kAllLevels;
using test::levelName;
using test::portableKernels;

// A plane of W x H picture samples with a replicated border of `border` samples, allocated exactly.
struct PaddedPlane {
  // Fills the picture with seeded random samples first and replicates the edges afterwards,
  // because the border copies from finished picture samples. The same seed gives the same plane on
  // every run.
  PaddedPlane(int w, int h, int border, std::uint32_t seed) : width(w), height(h), stride(w + 2 * border) {
    data.resize(static_cast<std::size_t>(stride * (h + 2 * border)));
    // Skips the border rows above and the border columns to the left: for 64 samples and a border
    // of 16 the stride is 96 and the offset 16 * 96 + 16 = 1552.
    origin = data.data() + border * stride + border;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(0, 255);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) origin[y * stride + x] = static_cast<std::uint8_t>(sample(rng));
    }
    // The loop also visits the picture itself, where clamping changes nothing and each sample is
    // assigned to itself, so the sources stay intact whatever the order.
    for (int y = -border; y < h + border; ++y) {
      for (int x = -border; x < w + border; ++x) {
        const int cx = x < 0 ? 0 : (x >= w ? w - 1 : x), cy = y < 0 ? 0 : (y >= h ? h - 1 : y);
        origin[y * stride + x] = origin[cy * stride + cx];
      }
    }
  }
  // Coordinates may run into the border, from -border up to width + border - 1, and likewise for
  // rows.
  int at(int x, int y) const { return origin[y * stride + x]; }

  int width, height, stride;
  std::vector<std::uint8_t> data;
  // Points into data's storage, so data must not be resized after construction.
  std::uint8_t* origin;
};

class Gmc : public ::testing::TestWithParam<KernelLevel> {
 protected:
  const GmcKernels& kernels() const { return decoderKernels(GetParam()).gmc; }
};

TEST_P(Gmc, WarpsEqualThePortableMembersOnRandomWarps) {
  // Both planes hold 4 x 3 macroblocks, matching the range of mbX and mbY below.
  PaddedPlane luma(64, 48, 16, 1), chroma(32, 24, 8, 2);
  std::mt19937 rng(144);
  std::uniform_int_distribution<int> any16(-32768, 32767), small(-40, 40), shift(0, 40), acc(0, 3), bit(0, 1);
  std::uniform_int_distribution<std::int32_t> any32(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 600; ++i) {
    // Even rounds use the full range of each type to provoke wrapping; odd rounds stay with small
    // values, near what a mild warp would have.
    const bool wild = i % 2 == 0;
    // In odd rounds 16 is added unless i is a multiple of 3, so coefficients lie in -24..56 or in
    // -40..40.
    auto coefficient = [&] { return static_cast<std::int16_t>(wild ? any16(rng) : small(rng) + (i % 3 ? 16 : 0)); };
    // Braced initialisers are evaluated left to right, so the random draws follow member order and
    // the sequence is reproducible.
    GmcLumaWarp lw{wild ? any32(rng) : small(rng),
                   wild ? any32(rng) : small(rng),
                   coefficient(),
                   coefficient(),
                   coefficient(),
                   coefficient(),
                   wild ? any32(rng) : small(rng),
                   wild ? any32(rng) : small(rng),
                   static_cast<std::uint32_t>(shift(rng))};
    GmcChromaWarp cw{wild ? any32(rng) : small(rng),
                     wild ? any32(rng) : small(rng),
                     coefficient(),
                     coefficient(),
                     coefficient(),
                     coefficient(),
                     static_cast<std::uint64_t>(shift(rng))};
    const int a = acc(rng), r = bit(rng);
    // Twelve consecutive rounds visit each macroblock once: i = 7 gives column 3, row 1.
    const int mbX = i % 4, mbY = (i / 4) % 3;
    // Both outputs start as equal zeroed planes and are compared whole, so a write outside the
    // macroblock also fails unless the portable member makes the same one.
    std::vector<std::uint8_t> want(static_cast<std::size_t>(luma.stride * 48)), got = want;
    portableKernels().gmc.lumaWarp(luma.origin, want.data(), luma.stride, luma.stride, 16 * mbX, 16 * mbY, lw, a, r, 64,
                                   48);
    kernels().lumaWarp(luma.origin, got.data(), luma.stride, luma.stride, 16 * mbX, 16 * mbY, lw, a, r, 64, 48);
    ASSERT_EQ(got, want) << "luma warp " << i;
    std::vector<std::uint8_t> wantC(static_cast<std::size_t>(chroma.stride * 24)), gotC = wantC;
    portableKernels().gmc.chromaWarp(chroma.origin, wantC.data(), chroma.stride, chroma.stride, 8 * mbX, 8 * mbY, cw, a,
                                     r, 32, 24);
    kernels().chromaWarp(chroma.origin, gotC.data(), chroma.stride, chroma.stride, 8 * mbX, 8 * mbY, cw, a, r, 32, 24);
    ASSERT_EQ(gotC, wantC) << "chroma warp " << i;
  }
}

TEST_P(Gmc, IdentityWarpReproducesTheReferenceForEveryAccuracy) {
  PaddedPlane luma(48, 32, 16, 3), chroma(24, 16, 8, 4);
  for (int acc = 0; acc < 4; ++acc) {
    // One whole sample is s position units: 2, 4, 8 or 16 for accuracies 0 to 3. A step of s per
    // column and per row therefore moves exactly one sample.
    const int s = 2 << acc;
    // Whole-sample positions leave no fraction to round, so both rounding types must return the
    // same picture.
    for (int r = 0; r < 2; ++r) {
      // With no offset and no shift, column 16 at accuracy 0 lies at 2 * 16 = 32 half samples,
      // which is column 16 again.
      const GmcLumaWarp lw{0, 0, static_cast<std::int16_t>(s), 0, 0, static_cast<std::int16_t>(s), 0, 0, 0};
      // (s * (4i + 1) - s) >> 2 = s * i
      const GmcChromaWarp cw{-s, -s, static_cast<std::int16_t>(s), 0, 0, static_cast<std::int16_t>(s), 2};
      std::vector<std::uint8_t> out(static_cast<std::size_t>(luma.stride * 32)),
          outC(static_cast<std::size_t>(chroma.stride * 16));
      // The destination is passed as the start of the plane; the members add the block position
      // themselves, which is why the checks below begin at (16, 16) and (8, 8).
      kernels().lumaWarp(luma.origin, out.data(), luma.stride, luma.stride, 16, 16, lw, acc, r, 48, 32);
      kernels().chromaWarp(chroma.origin, outC.data(), chroma.stride, chroma.stride, 8, 8, cw, acc, r, 24, 16);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          ASSERT_EQ(out[static_cast<std::size_t>((16 + y) * luma.stride + 16 + x)], luma.at(16 + x, 16 + y))
              << acc << " " << r;
        }
      }
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(outC[static_cast<std::size_t>((8 + y) * chroma.stride + 8 + x)], chroma.at(8 + x, 8 + y))
              << acc << " " << r;
        }
      }
    }
  }
}

TEST_P(Gmc, FarOutsideWarpReadsTheClampedCorner) {
  PaddedPlane luma(32, 32, 16, 5), chroma(16, 16, 8, 6);
  for (int direction : {-1, 1}) {
    // The value still fits in 16 bits, so it does not wrap to the other side. At accuracy 1, with
    // 4 units to a sample, it is 7500 samples away, far past picture and border.
    const std::int32_t far = direction * 30000;
    // All coefficients are zero, so the position does not change across the block and every output
    // sample must be the same.
    const GmcLumaWarp lw{far, far, 0, 0, 0, 0, 0, 0, 0};
    const GmcChromaWarp cw{far, far, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(luma.stride * 32)),
        outC(static_cast<std::size_t>(chroma.stride * 16));
    kernels().lumaWarp(luma.origin, out.data(), luma.stride, luma.stride, 0, 0, lw, 1, 0, 32, 32);
    kernels().chromaWarp(chroma.origin, outC.data(), chroma.stride, chroma.stride, 0, 0, cw, 1, 1, 16, 16);
    // The replicated border around a corner holds the corner's own value, so interpolating there
    // gives that value under either rounding type.
    const int corner = direction < 0 ? luma.at(0, 0) : luma.at(31, 31);
    const int cornerC = direction < 0 ? chroma.at(0, 0) : chroma.at(15, 15);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) ASSERT_EQ(out[static_cast<std::size_t>(y * luma.stride + x)], corner) << direction;
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(outC[static_cast<std::size_t>(y * chroma.stride + x)], cornerC) << direction;
    }
  }
}

TEST_P(Gmc, BilinearBlockMatchesTheFormula) {
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> sample(0, 255), fraction(0, 15);
  for (int i = 0; i < 500; ++i) {
    const int stride = 11;
    std::vector<std::uint8_t> src(static_cast<std::size_t>(8 * stride + 9));  // exactly 9 rows of 9 samples
    // Every fifth block is all 255, the largest sum: 255 * 256 + 128 = 65408, which exceeds a
    // signed 16-bit value but must still give 255.
    for (auto& v : src) v = static_cast<std::uint8_t>(i % 5 == 0 ? 255 : sample(rng));
    // The first four blocks have no fraction and must come out as plain copies, under both
    // rounding types.
    const int fx = i < 4 ? 0 : fraction(rng), fy = i < 4 ? 0 : fraction(rng), r = i & 1;
    std::vector<std::uint8_t> dst(64);
    kernels().bilinear(src.data(), dst.data(), stride, 8, fx, fy, r);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        auto p = [&](int dx, int dy) { return int{src[static_cast<std::size_t>((y + dy) * stride + x + dx)]}; };
        // The weights add up to 256. With fx = 8, fy = 0 and neighbours 0 and 1 the sum is 128:
        // (128 + 128) >> 8 = 1 for r = 0, and 255 >> 8 = 0 for r = 1.
        const int expected =
            ((p(0, 0) * (16 - fx) + p(1, 0) * fx) * (16 - fy) + (p(0, 1) * (16 - fx) + p(1, 1) * fx) * fy + 128 - r) >>
            8;
        ASSERT_EQ(dst[static_cast<std::size_t>(8 * y + x)], expected) << fx << "," << fy << " at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, Gmc, kAllLevels, levelName);

}  // namespace
}  // namespace nubra::dsp
