// DEC_OPT_PARAMETER and DEC_OPT_SETTINGS.
#include "decoder/decoder_instance.h"
#include "decoder/nubra.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace nubra {
namespace {

// Each test gets a fresh decoder instance, so values set in one test never reach the next, and a
// first read sees the creation defaults. Values go in and out through the public nubra call, while
// core() looks past the handle at the stored state, which lets a test compare what was requested,
// what is kept and what is reported back.
class NubraParams : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(nubra(&handle_, DEC_OPT_INIT, nullptr, nullptr), DEC_OK); }
  void TearDown() override { nubra(handle_, DEC_OPT_RELEASE, nullptr, nullptr); }
  int set(uint32_t id, int32_t value) {
    DecParameterRequest request{id};
    DecParameterValue v{{value, 0, 0}};
    return nubra(handle_, DEC_OPT_PARAMETER, &request, &v);
  }
  // The value is copied out even when the call fails, so -999 in the result shows that the decoder
  // left the caller's record untouched.
  int get(uint32_t id, int32_t* value) {
    DecParameterRequest request{id | kDecParameterRead};
    DecParameterValue v{{-999, -999, -999}};
    const int result = nubra(handle_, DEC_OPT_PARAMETER, &request, &v);
    *value = v.values[0];
    return result;
  }
  DecoderCore& core() { return *static_cast<DecoderInstance*>(handle_)->core; }
  void* handle_ = nullptr;
};

TEST_F(NubraParams, PostProcessingLevelToMask) {
  struct Case {
    int32_t level;
    int result;
    uint32_t mask;
  };
  // The rows fit one more low bit for each started ten, up to six bits: 25 starts a third ten and
  // gives 0x07, 50 gives 0x1f, 51 already gives 0x3f. Levels 1 and 10 share a mask, so the read
  // must return the level itself.
  const Case cases[] = {{0, 0, 0},     {1, 0, 0x01},  {10, 0, 0x01}, {11, 0, 0x03}, {25, 0, 0x07},
                        {40, 0, 0x0f}, {50, 0, 0x1f}, {51, 0, 0x3f}, {100, 0, 0x3f}};
  for (const Case& c : cases) {
    EXPECT_EQ(set(kParamPostProcessingLevel, c.level), c.result);
    EXPECT_EQ(core().postProcessingMask, c.mask) << c.level;
    int32_t level;
    EXPECT_EQ(get(kParamPostProcessingLevel, &level), 0);
    EXPECT_EQ(level, c.level);
  }
  // A known level goes in first, so that a refused value can be seen to change neither the level
  // nor the mask.
  ASSERT_EQ(set(kParamPostProcessingLevel, 25), 0);
  for (int32_t bad : {101, -1}) {
    EXPECT_EQ(set(kParamPostProcessingLevel, bad), DEC_BAD_ARGUMENT);
    EXPECT_EQ(core().postProcessingMask, 0x07u);
    EXPECT_EQ(core().postProcessingLevel, 25);
  }
}

TEST_F(NubraParams, ColourAdjustmentClamps) {
  struct Case {
    uint32_t id;
    int32_t value;
    int32_t stored;
    int32_t readBack;
  };
  // Contrast and saturation are clamped to -128..127 and stored as 256 + 2 * value: 200 becomes
  // 127 and is stored as 510, -200 becomes -128 and is stored as 0. Brightness is stored unscaled
  // and stops at -127. A read returns the clamped value, not the scaled one.
  const Case cases[] = {{kParamBrightness, 200, 127, 127}, {kParamBrightness, -200, -127, -127},
                        {kParamBrightness, 5, 5, 5},       {kParamContrast, -200, 0, -128},
                        {kParamContrast, 200, 510, 127},   {kParamContrast, 0, 256, 0},
                        {kParamSaturation, -128, 0, -128}, {kParamSaturation, 10, 276, 10}};
  for (const Case& c : cases) {
    ASSERT_EQ(set(c.id, c.value), 0);
    const ColorAdjust& a = core().colorAdjust;
    const int32_t stored = c.id == kParamBrightness ? a.brightness : c.id == kParamContrast ? a.contrast : a.saturation;
    // The four-lane copy must follow the scalar; its last lane stands for the rest.
    const int16_t lane = c.id == kParamBrightness ? a.brightness4[3]
                         : c.id == kParamContrast ? a.contrast4[3]
                                                  : a.saturation4[3];
    EXPECT_EQ(stored, c.stored) << c.id << " " << c.value;
    EXPECT_EQ(lane, int16_t(c.stored));
    int32_t read;
    ASSERT_EQ(get(c.id, &read), 0);
    EXPECT_EQ(read, c.readBack);
  }
}

TEST_F(NubraParams, NoiseMaskThresholdsAndUnknownIds) {
  EXPECT_EQ(set(kParamNoiseFilter, 3), 0);
  EXPECT_EQ(core().noiseStrength, 3);
  EXPECT_EQ(set(kParamNoiseFilter, 9), DEC_BAD_ARGUMENT);
  int32_t value;
  EXPECT_EQ(get(kParamNoiseFilter, &value), DEC_UNSUPPORTED);
  EXPECT_EQ(value, -999);

  EXPECT_EQ(set(kParamPostProcessingMask, 0x21), 0);
  EXPECT_EQ(core().postProcessingMask, 0x21u);
  EXPECT_EQ(set(kParamPostProcessingMask, 101), DEC_BAD_ARGUMENT);
  // A read reports the mask and changes nothing.
  EXPECT_EQ(get(kParamPostProcessingMask, &value), 0);
  EXPECT_EQ(value, 0x21);
  EXPECT_EQ(core().postProcessingMask, 0x21u);
  EXPECT_EQ(core().postProcessingOn, 1);

  // Thresholds need three values, which set() cannot carry, so the records are built here.
  DecParameterRequest request{kParamDeblockingThresholds};
  DecParameterValue in{{2, 30, 50}};
  ASSERT_EQ(nubra(handle_, DEC_OPT_PARAMETER, &request, &in), 0);
  request.id |= kDecParameterRead;
  DecParameterValue out{};
  ASSERT_EQ(nubra(handle_, DEC_OPT_PARAMETER, &request, &out), 0);
  EXPECT_EQ(out.values[0], 2);
  EXPECT_EQ(out.values[2], 50);

  EXPECT_EQ(set(7, 1), DEC_BAD_FORMAT);
  EXPECT_EQ(get(7, &value), DEC_BAD_FORMAT);
}

TEST_F(NubraParams, DebugSettings) {
  // The code travels in the pointer argument itself; a write passes its value the same way,
  // whereas a read passes the address of an int32_t.
  auto setting = [&](intptr_t code, intptr_t value) {
    return nubra(handle_, DEC_OPT_SETTINGS, reinterpret_cast<void*>(code), reinterpret_cast<void*>(value));
  };
  auto read = [&](intptr_t code) {
    int32_t value = -1;
    EXPECT_EQ(nubra(handle_, DEC_OPT_SETTINGS, reinterpret_cast<void*>(code), &value), 0);
    return value;
  };
  EXPECT_EQ(read(kGetResidualEnabled), 1);
  EXPECT_EQ(read(kGetReferenceEnabledP), 1);
  EXPECT_EQ(read(kGetReferenceEnabledB), 1);
  EXPECT_EQ(read(kGetHighlightMacroblocks), 0);
  EXPECT_EQ(read(kGetMarkPictures), 0);
  EXPECT_EQ(setting(kSetReferenceEnabledB, 0), 0);
  EXPECT_EQ(read(kGetReferenceEnabledB), 0);
  EXPECT_EQ(setting(kSetMarkPictures, 1), 0);
  EXPECT_EQ(read(kGetMarkPictures), 1);
  // These codes also return 0, unlike parameter id 7, which is refused.
  EXPECT_EQ(setting(11, 5), 0);
  EXPECT_EQ(setting(99, 5), 0);
}

}  // namespace
}  // namespace nubra
