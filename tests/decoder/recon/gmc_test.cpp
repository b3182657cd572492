// GMC macroblock operations on a decoder core: the translational displacement (with the old-build form), the
// translational and affine predictions, and the three vector rules with their rounding and f_code clamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "decoder/recon/gmc.h"
#include "decoder/recon/motion_vectors.h"
#include "decoder_fixture.h"

namespace nubra::recon {
namespace {

using test::DecoderFixture;

class GmcPrediction : public ::testing::Test {
 protected:
  GmcPrediction() {
    core().vol.width = 48;
    core().vol.height = 48;
    core().mcWidth = 48;
    core().mcHeight = 48;
    core().decodePicture = fixture.instance().backwardReference;
    fillReference();
  }

  DecoderCore& core() { return fixture.core(); }
  const PicturePlanes& ref() { return fixture.instance().forwardReference; }

  void fillReference() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(0, 255);
    const PicturePlanes& r = ref();
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) r.y[y * core().lumaStride + x] = static_cast<std::uint8_t>(sample(rng));
    }
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        r.u[y * core().chromaStride + x] = static_cast<std::uint8_t>(sample(rng));
        r.v[y * core().chromaStride + x] = static_cast<std::uint8_t>(sample(rng));
      }
    }
    padReferencePicture(fixture.instance(), r);
  }

  MotionVector vector(int entry, bool bottom = false) {
    return vectorAt(core(), bottom ? core().bottomFieldMotionVectors : core().motionVectors, core().mbX, core().mbY,
                    entry);
  }

  DecoderFixture fixture{48, 48};
};

TEST_F(GmcPrediction, TranslationalDisplacement) {
  struct Case {
    int accuracy, du, version, build, expected;
  };
  const Case cases[] = {
      {1, 3, 0, 0, 24},      // 3 * 4 / 2 = 6, then << 2
      {1, 3, 500, 400, 12},  // old build: 3 << 2
      {1, 3, 500, 414, 24}, {0, -3, 503, 0, -24}, {3, 5, 0, 0, 40}, {2, -1, 500, 370, -2},
  };
  for (const Case& c : cases) {
    core().vol.spriteWarpingAccuracy = c.accuracy;
    core().trajectory[0][0] = static_cast<std::int16_t>(c.du);
    core().trajectory[0][1] = 0;
    core().encoderVersion = c.version;
    core().encoderBuild = c.build;
    int tx = 0, ty = 0;
    gmcTranslation(core(), tx, ty);
    EXPECT_EQ(tx, c.expected) << c.accuracy << " " << c.du << " " << c.version << "/" << c.build;
    EXPECT_EQ(ty, 0);
  }
}

TEST_F(GmcPrediction, TranslationalPredictionOfWholeSamplesAndClampedCorners) {
  core().vol.spriteWarpingAccuracy = 0;  // s = 2: du in half samples
  core().vol.spriteWarpingPoints = 1;
  core().trajectory[0][0] = 4;   // two samples right
  core().trajectory[0][1] = -4;  // two samples up
  core().mbX = 1;
  core().mbY = 1;
  predictGmcTranslational(fixture.instance());
  const PicturePlanes& cur = core().decodePicture;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(cur.y[(16 + y) * core().lumaStride + 16 + x], ref().y[(14 + y) * core().lumaStride + 18 + x]);
    }
  }
  // Chroma: (4 >> 1) | 0 = 2 half chroma samples, one chroma sample right; -4 gives one up.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(cur.u[(8 + y) * core().chromaStride + 8 + x], ref().u[(7 + y) * core().chromaStride + 9 + x]);
    }
  }
  // Far outside: the block is read from the clamped corner of the border.
  core().trajectory[0][0] = -30000;
  core().trajectory[0][1] = -30000;
  core().mbX = 0;
  core().mbY = 0;
  predictGmcTranslational(fixture.instance());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(cur.y[y * core().lumaStride + x], ref().y[0]);
  }
}

TEST_F(GmcPrediction, AffineIdentityThroughTheCore) {
  core().vol.spriteWarpingAccuracy = 2;  // s = 8
  core().gmcLuma = {0, 0, 8, 0, 0, 8, 0, 0, 0};
  core().gmcChroma = {-8, -8, 8, 0, 0, 8, 2};
  core().mbX = 2;
  core().mbY = 1;
  for (int r = 0; r < 2; ++r) {
    core().vopRoundingType = r;
    predictGmcAffine(fixture.instance());
    const PicturePlanes& cur = core().decodePicture;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int offset = (16 + y) * core().lumaStride + 32 + x;
        ASSERT_EQ(cur.y[offset], ref().y[offset]);
      }
    }
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int offset = (8 + y) * core().chromaStride + 16 + x;
        ASSERT_EQ(cur.v[offset], ref().v[offset]);
      }
    }
  }
}

TEST_F(GmcPrediction, VectorRules) {
  core().vol.spriteWarpingAccuracy = 0;  // s = 2, N = 256 without quarter samples
  core().vopFcodeForward = 1;
  core().mbX = 0;
  core().mbY = 0;
  // X = (32 i + j + round) >> 4: 2i + 1 on rows 8..15 (sum N/2), or 2i - 1 on rows 0..7 (sum -N/2).
  core().gmcLuma = {0, 0, 32, 1, 0, 32, 8, 0, 4};
  gmcVectorAverage(fixture.instance());
  EXPECT_EQ(vector(0).x, 1);
  EXPECT_EQ(vector(3, true).x, 1);
  core().gmcLuma.roundX = -8;
  gmcVectorAverage(fixture.instance());
  EXPECT_EQ(vector(2).x, -1);
  // Beyond the f_code range: clamped to -32..31.
  core().gmcLuma.roundX = 0;
  core().gmcLuma.offsetX = 1000;
  gmcVectorAverage(fixture.instance());
  EXPECT_EQ(vector(1).x, 31);
  core().gmcLuma.offsetX = -1000;
  gmcVectorAverage(fixture.instance());
  EXPECT_EQ(vector(1).x, -32);

  // Centre: X at (8, 8) is 2 * 8 + 3 = 19: (19 - 16) * 2 / 2 = 3; with quarter samples 3 * 4 / 2 = 6; no clamp.
  core().gmcLuma = {3, 1000, 32, 0, 0, 32, 0, 0, 4};
  gmcVectorCentre(fixture.instance());
  EXPECT_EQ(vector(0).x, 3);
  EXPECT_EQ(vector(0).y, 1000);
  core().vol.quarterSample = 1;
  gmcVectorCentre(fixture.instance());
  EXPECT_EQ(vector(0).x, 6);

  gmcVectorZero(fixture.instance());
  for (int entry = 0; entry < 4; ++entry) {
    EXPECT_EQ(vector(entry).x, 0);
    EXPECT_EQ(vector(entry, true).y, 0);
  }
}

}  // namespace
}  // namespace nubra::recon
