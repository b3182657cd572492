// Sprite trajectories and the GMC warp set-up.
#include "decoder/bitstream/sprite.h"
#include "decoder/bitstream/vop_header.h"
#include "tests/decoder/support/decoder_session.h"
#include "tests/decoder/support/stream_builder.h"

#include <gtest/gtest.h>

#include <random>

namespace nubra {
namespace {

using test::BitWriter;
using test::DecoderSession;

// Decodes from bit 0 of `bytes` with a new reader and returns the decoder's status, 0 on success.
// The points land in core.trajectory, and the caller must set vol.spriteWarpingPoints first, as it
// tells the decoder how many to read.
int decodeTrajectoryFrom(DecoderCore& core, const std::vector<uint8_t>& bytes) {
  bitstream::BitReader r{};
  bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
  return bitstream::decodeSpriteTrajectory(core, r);
}

// Writes one point as du, marker, dv, marker and expects both values back. The list mixes signs
// and code lengths up to 16383, the largest magnitude that fits the longest length of 14 bits.
TEST(NubraGmc, DmvCodesRoundTrip) {
  DecoderSession session;
  DecoderCore& c = session.core();
  c.vol.spriteWarpingPoints = 1;
  for (int value : {0, 1, -1, 2, -3, 7, -8, 100, -200, 1000, -5000, 16383, -16383}) {
    BitWriter w;
    test::writeDmv(w, value);
    w.putMarker();
    // The minus applies before the division, which truncates towards zero: 7 gives -3, while 1 and
    // -1 give 0.
    test::writeDmv(w, -value / 2);
    w.putMarker();
    ASSERT_EQ(decodeTrajectoryFrom(c, w.data()), 0) << value;
    EXPECT_EQ(c.trajectory[0][0], value);
    EXPECT_EQ(c.trajectory[0][1], -value / 2);
  }
}

TEST(NubraGmc, DmvLengthTable) {
  struct Case {
    const char* prefix;
    int length;  // -1: invalid
  };
  // From "1110" on, each further 1 adds one to the length: three ones and a zero mean 6, ten mean
  // 13, eleven mean 14. Twelve ones are no code at all.
  const Case cases[] = {{"00", 0},           {"010", 1},           {"011", 2},          {"100", 3},
                        {"101", 4},          {"110", 5},           {"1110", 6},         {"11110", 7},
                        {"11111111110", 13}, {"111111111110", 14}, {"111111111111", -1}};
  DecoderSession session;
  DecoderCore& c = session.core();
  c.vol.spriteWarpingPoints = 1;
  for (const Case& e : cases) {
    BitWriter w;
    for (const char* p = e.prefix; *p; ++p) w.putBit(*p - '0');
    // A leading 1 marks a positive value, so length 3 writes 100 and must decode as 4. Length 0
    // has no value bits and stands for 0.
    if (e.length > 0) w.put(1u << (e.length - 1), e.length);  // the smallest positive value of that length
    w.putMarker();
    // Two zero bits are the prefix of length 0, the first row of the table.
    w.put(0, 2);  // dv = 0
    w.putMarker();
    const int result = decodeTrajectoryFrom(c, w.data());
    if (e.length < 0) {
      EXPECT_EQ(result, DEC_BAD_FORMAT) << e.prefix;
    } else {
      ASSERT_EQ(result, 0) << e.prefix;
      EXPECT_EQ(c.trajectory[0][0], e.length > 0 ? 1 << (e.length - 1) : 0) << e.prefix;
    }
  }
}

// Old builds of version 500 (370..413) write no marker between du and dv: the same bits read differently.
TEST(NubraGmc, OldBuildsReadDifferentBits) {
  // With the codes of the length table, the bits for dv start with 011, meaning length 2. A reader
  // that first takes one bit as a marker sees 110 there, which means length 5, and so gets another
  // dv.
  BitWriter w;
  test::writeDmv(w, 5);
  test::writeDmv(w, -3);  // no marker between
  w.putMarker();
  const auto bytes = w.data();
  DecoderSession session;
  DecoderCore& c = session.core();
  c.vol.spriteWarpingPoints = 1;
  c.encoderVersion = 500;
  c.encoderBuild = 400;
  ASSERT_EQ(decodeTrajectoryFrom(c, bytes), 0);
  EXPECT_EQ(c.trajectory[0][0], 5);
  EXPECT_EQ(c.trajectory[0][1], -3);
  // The first build after the old range, which pins its upper edge.
  c.encoderBuild = 414;
  // The core still holds -3 from the first decode, so the last check passes only if this call
  // stores a new dv. du lies before the place where the two layouts part and stays 5.
  decodeTrajectoryFrom(c, bytes);
  EXPECT_EQ(c.trajectory[0][0], 5);
  EXPECT_NE(c.trajectory[0][1], -3);
}

// The effective count is the position of the last point that is not zero. With 3 points of which
// only the second is nonzero the count is 2, because a zero point in front of a nonzero one still
// counts. That count, not the coded one, goes with the expected skip prediction and vector rule: 0
// copies, 1 is translational, 2 and 3 are affine.
TEST(NubraGmc, TrailingZeroPointsChooseTheOperations) {
  struct Case {
    int points;
    int trajectory[3][2];
    int effective;
    SkipPrediction prediction;
    GmcVectorRule rule;
  };
  const Case cases[] = {
      {3, {{0, 0}, {0, 0}, {0, 0}}, 0, SkipPrediction::CopyMacroblock, GmcVectorRule::Zero},
      {1, {{4, -2}, {0, 0}, {0, 0}}, 1, SkipPrediction::GmcTranslational, GmcVectorRule::Centre},
      {3, {{4, -2}, {0, 0}, {0, 0}}, 1, SkipPrediction::GmcTranslational, GmcVectorRule::Centre},
      {3, {{0, 0}, {2, 0}, {0, 0}}, 2, SkipPrediction::GmcAffine, GmcVectorRule::Average},
      {2, {{1, 1}, {2, 2}, {0, 0}}, 2, SkipPrediction::GmcAffine, GmcVectorRule::Average},
      {3, {{1, 1}, {2, 2}, {3, 3}}, 3, SkipPrediction::GmcAffine, GmcVectorRule::Average},
  };
  for (const Case& e : cases) {
    // A new session for each case, so no trajectory point is left over from the case before.
    DecoderSession session;
    DecoderCore& c = session.core();
    c.vol.spriteWarpingPoints = e.points;
    BitWriter w;
    for (int i = 0; i < e.points; ++i) {
      test::writeDmv(w, e.trajectory[i][0]);
      w.putMarker();
      test::writeDmv(w, e.trajectory[i][1]);
      w.putMarker();
    }
    ASSERT_EQ(decodeTrajectoryFrom(c, w.data()), 0);
    EXPECT_EQ(c.effectiveWarpingPoints, e.effective);
    EXPECT_EQ(c.skipPredictionKind, e.prediction);
    EXPECT_EQ(c.gmcVectorRule, e.rule);
  }
}

// The test sets no trajectory, so each sample must map to itself, in quarter samples at accuracy
// 1: column i lands at 4 * i.
TEST(NubraGmc, IdentityWarp) {
  DecoderSession session;
  DecoderCore& c = session.core();
  c.width = 352;
  c.height = 288;
  c.vol.spriteWarpingAccuracy = 1;
  // 8192 >> 11 is the factor 4 from sample to quarter-sample position, and 1024 is half of 1 <<
  // 11.
  const bitstream::WarpParams64 raw = bitstream::warpParameters(c, 2);
  EXPECT_EQ(raw.a, 8192);
  EXPECT_EQ(raw.d, 8192);
  EXPECT_EQ(raw.b, 0);
  EXPECT_EQ(raw.c, 0);
  EXPECT_EQ(raw.shift, 11);
  EXPECT_EQ(raw.round, 1024);
  // The stored set has the common factor 1024 taken out: 8192, 2048 and 1024 become 8, 2 (a shift
  // of 1) and 1. Column 5 then gives (8 * 5 + 1) >> 1 = 20.
  bitstream::setupWarpTwoPoints(c);
  EXPECT_EQ(c.gmcLuma.a, 8);
  EXPECT_EQ(c.gmcLuma.d, 8);
  EXPECT_EQ(c.gmcLuma.shift, 1);
  EXPECT_EQ(c.gmcLuma.roundX, 1);
  for (int i : {0, 5, 351})
    for (int j : {0, 7, 287}) {
      EXPECT_EQ(((c.gmcLuma.a * i + c.gmcLuma.b * j + c.gmcLuma.roundX) >> c.gmcLuma.shift) + c.gmcLuma.offsetX, 4 * i);
      EXPECT_EQ(((c.gmcLuma.c * i + c.gmcLuma.d * j + c.gmcLuma.roundY) >> c.gmcLuma.shift) + c.gmcLuma.offsetY, 4 * j);
    }
}

// One coordinate of a warped position. The sum is made in 64 bits because unreduced parameters can
// exceed 32, and the rounding term has to go in before the shift: (8192 * 5 + 1024) >> 11 = 20.
int64_t warp(int64_t a, int64_t b, int64_t add, int shift, int64_t i, int64_t j) {
  return (a * i + b * j + add) >> shift;
}

// For random trajectories, sizes and accuracies, the reduced parameters put every luma and chroma sample at the
// same position as the unreduced ones (two- and three-point set-ups).
TEST(NubraGmc, ReducedParametersGiveTheSamePositions) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    DecoderSession session;
    DecoderCore& c = session.core();
    c.width = 16 + int(random() % 700);
    c.height = 16 + int(random() % 600);
    c.vol.spriteWarpingAccuracy = int(random() % 4);
    // Every coordinate falls in -100..100, so positions left of and above the picture are covered
    // too.
    for (auto& point : c.trajectory)
      for (auto& v : point) v = int16_t(int(random() % 201) - 100);
    for (int points : {2, 3}) {
      const bitstream::WarpParams64 raw = bitstream::warpParameters(c, points);
      const bitstream::WarpParams64 reduced = bitstream::reduceWarpParameters(raw);
      for (int k = 0; k < 40; ++k) {
        const int64_t i = random() % uint32_t(c.width), j = random() % uint32_t(c.height);
        // Equality is exact, with no tolerance: a reduction that dropped a significant bit of a
        // factor or of the rounding term would shift some samples by one step.
        ASSERT_EQ(warp(raw.a, raw.b, raw.round, raw.shift, i, j),
                  warp(reduced.a, reduced.b, reduced.round, reduced.shift, i, j));
        ASSERT_EQ(warp(raw.c, raw.d, raw.round, raw.shift, i, j),
                  warp(reduced.c, reduced.d, reduced.round, reduced.shift, i, j));
        // Chroma has half the luma resolution, and its parameters take the position as 4 * index +
        // 1: luma column 5 belongs to chroma column 2, which gives 9.
        const int64_t ic = 4 * (i / 2) + 1, jc = 4 * (j / 2) + 1;
        ASSERT_EQ(warp(raw.ca, raw.cb, raw.addX, raw.chromaShift, ic, jc),
                  warp(reduced.ca, reduced.cb, reduced.addX, reduced.chromaShift, ic, jc));
        ASSERT_EQ(warp(raw.cc, raw.cd, raw.addY, raw.chromaShift, ic, jc),
                  warp(reduced.cc, reduced.cd, reduced.addY, reduced.chromaShift, ic, jc));
      }
      // Equal shifts are allowed, for sets that have no common factor to take out.
      EXPECT_LE(reduced.shift, raw.shift);
    }
  }
}

// Large pictures and trajectories at the finest accuracy stay exact: the set-up works in 64 bits.
TEST(NubraGmc, LargeSetUpDoesNotOverflow) {
  DecoderSession session;
  DecoderCore& c = session.core();
  c.width = 2048;
  c.height = 2048;
  c.vol.spriteWarpingAccuracy = 3;
  c.trajectory[0][0] = 16000;
  c.trajectory[0][1] = -16000;
  c.trajectory[1][0] = -16000;
  c.trajectory[2][1] = 16000;
  const bitstream::WarpParams64 raw = bitstream::warpParameters(c, 3);
  // Shows that these inputs really leave the 32-bit range; with smaller ones the test would prove
  // nothing about the width of the arithmetic.
  EXPECT_GT(raw.addX, int64_t(INT32_MAX));
  bitstream::setupWarpThreePoints(c);  // cuts to 16 bits without undefined behaviour
}

TEST(NubraGmc, BrightnessChange) {
  struct Case {
    const char* bits;
    int32_t value;
  };
  // Each string is a prefix, then a sign bit for the three shortest prefixes, then the magnitude
  // bits. Sign 0 counts up from the lowest value, so 0 0 1111 is -16 + 15 = -1; sign 1 counts up
  // from the smallest positive one, so 0 1 1111 is 1 + 15 = 16. Each prefix starts where the one
  // before stopped: 1110 covers 113..624 and 1111 goes on from 625. Zero has no code.
  const Case cases[] = {{"0"
                         "0"
                         "0000",
                         -16},
                        {"0"
                         "0"
                         "1111",
                         -1},
                        {"0"
                         "1"
                         "0000",
                         1},
                        {"0"
                         "1"
                         "1111",
                         16},
                        {"10"
                         "0"
                         "00000",
                         -48},
                        {"10"
                         "1"
                         "11111",
                         48},
                        {"110"
                         "0"
                         "000000",
                         -112},
                        {"110"
                         "1"
                         "000000",
                         49},
                        {"1110"
                         "000000000",
                         113},
                        {"1110"
                         "111111111",
                         624},
                        {"1111"
                         "0000000000",
                         625},
                        {"1111"
                         "1111111111",
                         1648}};
  for (const Case& e : cases) {
    BitWriter w;
    for (const char* p = e.bits; *p; ++p) w.putBit(*p - '0');
    const auto bytes = w.data();
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes.data(), uint32_t(bytes.size()));
    DecoderSession session;
    EXPECT_EQ(bitstream::decodeBrightnessChange(session.core(), r), e.value) << e.bits;
    // The reader must stop right after the code, whatever the total length of the buffer; a wrong
    // field width shows here even if the value happens to match.
    EXPECT_EQ(bitstream::bitsConsumed(r), int64_t(std::char_traits<char>::length(e.bits)));
  }
}

// An S-VOP header of a GMC VOL: trajectories, brightness change, warp set-up; more points than three are refused.
TEST(NubraGmc, SVopHeader) {
  // The VOL and VOP specs must agree on warping points and brightness change, since the VOL
  // decides which fields the VOP header carries. Sprite mode 2 goes with verid 2, because a verid
  // 1 layer has only one bit for it.
  test::VolSpec vol;
  vol.isObjectLayerIdentifier = 1;
  vol.verid = 2;
  vol.spriteEnable = 2;
  vol.warpingPoints = 2;
  vol.warpingAccuracy = 1;
  vol.brightnessChange = 1;
  vol.width = 352;
  vol.height = 288;
  test::VopSpec vop;
  vop.codingType = 3;
  vop.gmcVol = true;
  vop.warpingPoints = 2;
  vop.brightnessChange = true;
  // Coded as 0 0 1011, that is -16 + 11.
  vop.brightnessValue = -5;
  vop.timeIncrement = 1;
  DecoderSession session;
  ASSERT_EQ(session.frame(test::volAndVop(vol, vop)), 0);
  const DecoderCore& c = session.core();
  EXPECT_EQ(session.fields().vopCodingType, 3);
  EXPECT_EQ(c.brightnessChangeFactor, -5);
  EXPECT_EQ(c.gmcLuma.a, 8);  // all trajectories 0: the identity warp
  // With all points zero the effective count is 0, which selects the plain copy although the VOL
  // announces two points.
  EXPECT_EQ(c.skipPredictionKind, SkipPrediction::CopyMacroblock);
  // More than three points: the VOP header refuses the S-VOP.
  session.core().vol.spriteWarpingPoints = 4;
  // The VOP is written with two points as before; only the count held in the core has changed, so
  // the refusal comes from that count.
  BitWriter w;
  test::writeVop(w, vop);
  EXPECT_EQ(session.frame(w.data()), DEC_BAD_FORMAT);
}

}  // namespace
}  // namespace nubra
