/*
 * Tests the logo overlay: the blend kernels, where the logo is placed, how its alpha fades from
 * picture to picture, and how these combine when it is drawn. placeLogo yields a position that
 * both the macroblock and the whole-frame drawing take, and the two must produce the same picture.
 * The vector kernels are held to the portable results byte for byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "decoder/dsp/kernel_table.h"

namespace {

using nubra::dsp::KernelLevel;

TEST(Logo, BlendAddsTheFloorOfTheAlphaShareAndSaturates) {
  std::vector<uint8_t> bitmap(16 * 16, 255);
  bitmap[1] = 100;
  bitmap[2] = 0;
  for (KernelLevel level : {KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse}) {
    const auto& post = nubra::dsp::decoderKernels(level).post;
    // Rows are 20 samples apart but only 16 are blended, so columns 16 to 19 show whether the
    // kernel writes too far.
    std::vector<uint8_t> luma(16 * 20, 50);
    luma[3] = 200;
    post.logoBlend16(luma.data(), 20, bitmap.data(), 16, 150);
    EXPECT_EQ(luma[0], 200);  // 50 + 150
    EXPECT_EQ(luma[1], 108);  // 50 + floor(100 × 150 / 255) = 50 + 58
    EXPECT_EQ(luma[2], 50);
    // 200 + 150 = 350 is held at 255 instead of wrapping to 94.
    EXPECT_EQ(luma[3], 255);
    EXPECT_EQ(luma[16], 50);  // beyond the 16 columns
    std::vector<uint8_t> same(16 * 20, 77);
    post.logoBlend16(same.data(), 20, bitmap.data(), 16, 0);
    EXPECT_EQ(same, std::vector<uint8_t>(16 * 20, 77));
  }
}

TEST(Logo, VectorMembersEqualPortableForEveryAlpha) {
  std::mt19937 rng(5);
  std::vector<uint8_t> bitmap(80 * 32);
  for (auto& b : bitmap) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> picture(96 * 40);
  for (auto& s : picture) s = static_cast<uint8_t>(rng());
  const auto& reference = nubra::dsp::decoderKernels(KernelLevel::Portable).post;
  for (int alpha = 0; alpha <= 255; ++alpha) {
    auto expectedRect = picture, expected16 = picture;
    // Starting at row 1, column 3 gives the vector code an unaligned destination; the 80 × 32 area
    // still fits in the 96 × 40 picture.
    reference.logoBlendRect(expectedRect.data() + 96 + 3, 96, bitmap.data(), 80, 32, alpha);
    reference.logoBlend16(expected16.data() + 5, 96, bitmap.data() + 16, 80, alpha);
    for (KernelLevel level : {KernelLevel::Mmx, KernelLevel::IntegerSse}) {
      const auto& post = nubra::dsp::decoderKernels(level).post;
      auto rect = picture, block = picture;
      post.logoBlendRect(rect.data() + 96 + 3, 96, bitmap.data(), 80, 32, alpha);
      post.logoBlend16(block.data() + 5, 96, bitmap.data() + 16, 80, alpha);
      // The whole picture is compared, so a write outside the blended area fails too.
      ASSERT_EQ(rect, expectedRect) << alpha;
      ASSERT_EQ(block, expected16) << alpha;
    }
  }
}

}  // namespace

#include "decoder/post/logo.h"

namespace {

TEST(Logo, PlacementOnTheMacroblockGridInsideThePicture) {
  struct Case {
    int w, h, x, y, width;
    bool inside;
  };
  // The margin is 8 samples, and positions round down to the macroblock grid. The 48-wide logo is
  // 16 high: (288 − 16 − 8) / 16 × 16 = 256. In the last case 33 − 40 is negative, and the
  // division by 16 truncates it to row 0.
  const Case cases[] = {
      {352, 288, 288, 256, 48, true},  // (352 − 48 − 8) / 16 × 16
      {720, 480, 624, 432, 80, true},  // (720 − 88) / 16 × 16, (480 − 40) / 16 × 16
      {64, 64, 64, 32, 48, false},     // narrower than 80: placed at x = W, never drawn
      {320, 24, 256, 24, 48, false},   // lower than 32
      {353, 33, 256, 0, 80, true},
  };
  for (const Case& c : cases) {
    const auto logo = nubra::post::placeLogo(c.w, c.h);
    EXPECT_EQ(logo.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(logo.y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(logo.width, c.width);
    EXPECT_EQ(logo.inside, c.inside) << c.w << "x" << c.h;
  }
}

TEST(Logo, FadeTableFromTheFirstPicture) {
  // Each call gets the alpha returned by the one before, so the pictures must run in order.
  // Starting at 255 shows that picture 0 resets it.
  int alpha = 255;  // the value at creation
  std::vector<int> alphas;
  for (int n = 0; n <= 430; ++n) {
    alpha = nubra::post::updateLogoFade(n, alpha);
    alphas.push_back(alpha);
  }
  EXPECT_EQ(alphas[0], 0);
  EXPECT_EQ(alphas[25], 0);
  // Alpha rises by one per picture from here: picture 174 gives 174 − 25 = 149. The ramp pauses
  // for one picture at 175 before it reaches 150, and the way down pauses likewise at 425.
  EXPECT_EQ(alphas[26], 1);
  EXPECT_EQ(alphas[174], 149);
  EXPECT_EQ(alphas[175], 149);
  EXPECT_EQ(alphas[176], 150);
  EXPECT_EQ(alphas[200], 150);
  EXPECT_EQ(alphas[275], 150);
  EXPECT_EQ(alphas[276], 149);
  EXPECT_EQ(alphas[424], 1);
  EXPECT_EQ(alphas[425], 1);
  EXPECT_EQ(alphas[426], 0);
  // Calls that decode no picture repeat a step; alpha still stays within 0..150.
  alpha = 149;
  // Picture 100 is on the rising ramp, so twenty calls from 149 would reach 169 without the upper
  // limit.
  for (int i = 0; i < 20; ++i) alpha = nubra::post::updateLogoFade(100, alpha);
  EXPECT_EQ(alpha, 150);
}

TEST(Logo, DrawnOnlyOverTheMacroblocksUnderIt) {
  const auto& kernels = nubra::dsp::decoderKernels(KernelLevel::Portable).post;
  const auto logo = nubra::post::placeLogo(352, 288);
  std::vector<uint8_t> luma(352 * 288, 10);
  for (int y = 0; y < 288; y += 16)
    for (int x = 0; x < 352; x += 16)
      nubra::post::blendLogoMacroblock(kernels, logo, &luma[y * 352 + x], 352, x, y, 150);
  std::vector<uint8_t> frame(352 * 288, 10);
  nubra::post::blendLogoFrame(kernels, logo, frame.data(), 352, 150);
  EXPECT_EQ(luma, frame);
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 352; ++x) {
      // The logo placed at (288, 256) measures 48 × 16, exactly three macroblocks; all other
      // samples must keep the value 10.
      const bool under = x >= 288 && x < 336 && y >= 256 && y < 272;
      if (!under) {
        ASSERT_EQ(luma[y * 352 + x], 10) << x << "," << y;
      }
    }
  EXPECT_GT(luma[257 * 352 + 288], 10);
  // Outside the picture nothing is drawn, in either form.
  const auto narrow = nubra::post::placeLogo(64, 64);
  std::vector<uint8_t> small(64 * 64, 10);
  nubra::post::blendLogoFrame(kernels, narrow, small.data(), 64, 150);
  // Even the last macroblock, at (48, 48), stays clear, because the logo for this width is placed
  // at x = 64, past the right edge.
  nubra::post::blendLogoMacroblock(kernels, narrow, small.data() + 48 * 64 + 48, 64, 48, 48, 150);
  EXPECT_EQ(small, std::vector<uint8_t>(64 * 64, 10));
}

}  // namespace
