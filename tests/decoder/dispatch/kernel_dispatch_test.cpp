// Processor dispatch: which level a feature set selects, forcing a level, and the level an instance takes.
#include "decoder/decoder_instance.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nubra::dsp {
namespace {

// The level depends on combinations of feature bits, not on the highest bit set. Without kCpuMmx
// the one other bit tried, kCpu3DNow, still gives Portable; with it, either kCpuSse or
// kCpuMmxExtensions is enough for IntegerSse, and adding kCpuSse2 raises the level no further.
TEST(NubraKernels, LevelForFeatures) {
  struct Case {
    unsigned features;
    KernelLevel level;
  };
  const Case cases[] = {
      {0, KernelLevel::Portable},
      {kCpu3DNow, KernelLevel::Portable},
      {kCpuMmx, KernelLevel::Mmx},
      {kCpuMmx | kCpu3DNow, KernelLevel::Mmx},
      {kCpuMmx | kCpuSse, KernelLevel::IntegerSse},
      {kCpuMmx | kCpuMmxExtensions, KernelLevel::IntegerSse},
      {kCpuMmx | kCpuSse | kCpuSse2, KernelLevel::IntegerSse},
  };
  for (const Case& c : cases) EXPECT_EQ(kernelLevelForFeatures(c.features), c.level) << c.features;
}

TEST(NubraKernels, ThisProcessor) {
#if defined(__x86_64__)
  // MMX, SSE and SSE2 belong to the x86-64 baseline, so these expectations hold on every such
  // processor; other targets check nothing here.
  const unsigned features = getCpuFeatures();
  EXPECT_TRUE(features & kCpuMmx);
  EXPECT_TRUE(features & kCpuSse);
  EXPECT_TRUE(features & kCpuSse2);
  EXPECT_EQ(kernelLevelForFeatures(features), KernelLevel::IntegerSse);
#endif
}

TEST(NubraKernels, ParseLevelNames) {
  KernelLevel level;
  EXPECT_TRUE(parseKernelLevel("portable", &level));
  EXPECT_EQ(level, KernelLevel::Portable);
  EXPECT_TRUE(parseKernelLevel("mmx", &level));
  EXPECT_EQ(level, KernelLevel::Mmx);
  EXPECT_TRUE(parseKernelLevel("isse", &level));
  EXPECT_EQ(level, KernelLevel::IntegerSse);
  // A processor feature is not a level name: "sse2" is refused, and so is a null name.
  EXPECT_FALSE(parseKernelLevel("sse2", &level));
  EXPECT_FALSE(parseKernelLevel(nullptr, &level));
}

// A forced level, or one named by NUBRA_CPU, decides the table an instance uses; the tables of the levels are
// distinct and each is built once.
TEST(NubraKernels, ForcedLevelReachesInstances) {
  for (KernelLevel level : {KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse}) {
    forceKernelLevel(level);
    void* handle = nullptr;
    // The level must be forced before this call, as the instance has its level and table once INIT
    // returns.
    ASSERT_EQ(nubra(&handle, DEC_OPT_INIT, nullptr, nullptr), 0);
    const DecoderCore& core = *static_cast<DecoderInstance*>(handle)->core;
    EXPECT_EQ(core.kernelLevel, level);
    // Comparing addresses shows that a repeated request for a level returns the same table.
    EXPECT_EQ(core.kernels, &decoderKernels(level));
    EXPECT_EQ(core.integerSseFlag, level == KernelLevel::IntegerSse ? 1 : 0);
    nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr);
  }
  // The forced level is process-wide, so IntegerSse from the last round would otherwise outlive
  // the loop.
  clearForcedKernelLevel();
  EXPECT_NE(&decoderKernels(KernelLevel::Portable), &decoderKernels(KernelLevel::Mmx));

  ::setenv("NUBRA_CPU", "mmx", 1);
  EXPECT_EQ(selectedKernelLevel(), KernelLevel::Mmx);
  ::setenv("NUBRA_CPU", "portable", 1);
  EXPECT_EQ(selectedKernelLevel(), KernelLevel::Portable);
  ::setenv("NUBRA_CPU", "bogus", 1);
  // An unknown name falls back to detection, so the expected level is computed for the machine
  // running the test.
  EXPECT_EQ(selectedKernelLevel(), kernelLevelForFeatures(getCpuFeatures()));
  ::unsetenv("NUBRA_CPU");
}

}  // namespace
}  // namespace nubra::dsp
