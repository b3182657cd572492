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
    std::vector<uint8_t> luma(16 * 20, 50);
    luma[3] = 200;
    post.logoBlend16(luma.data(), 20, bitmap.data(), 16, 150);
    EXPECT_EQ(luma[0], 200);  // 50 + 150
    EXPECT_EQ(luma[1], 108);  // 50 + floor(100 × 150 / 255) = 50 + 58
    EXPECT_EQ(luma[2], 50);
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
    reference.logoBlendRect(expectedRect.data() + 96 + 3, 96, bitmap.data(), 80, 32, alpha);
    reference.logoBlend16(expected16.data() + 5, 96, bitmap.data() + 16, 80, alpha);
    for (KernelLevel level : {KernelLevel::Mmx, KernelLevel::IntegerSse}) {
      const auto& post = nubra::dsp::decoderKernels(level).post;
      auto rect = picture, block = picture;
      post.logoBlendRect(rect.data() + 96 + 3, 96, bitmap.data(), 80, 32, alpha);
      post.logoBlend16(block.data() + 5, 96, bitmap.data() + 16, 80, alpha);
      ASSERT_EQ(rect, expectedRect) << alpha;
      ASSERT_EQ(block, expected16) << alpha;
    }
  }
}

}  // namespace
