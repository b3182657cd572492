/*
 * Turns the sprite part of a VOP header into motion data. Trajectory differences go into
 * core.trajectory, and the number of points left after trimming picks the skip prediction and the
 * vector rule. The warp set-up then reads that trajectory, computes coefficients, shifts and
 * rounding terms in 64 bits, halves them while the result stays exact, and stores them in
 * core.gmcLuma and core.gmcChroma. The trajectory must therefore be decoded before either set-up
 * function runs.
 */
#include "decoder/bitstream/sprite.h"

namespace nubra::bitstream {

namespace {

// dmv_length: 00 -> 0, 010..110 -> 1..5, then one more leading 1 per length up to 111111111110 -> 14.
// -1 for the invalid twelve '1' bits.
int decodeDmvLength(BitReader& r) {
  // Bits are peeked first and skipped only once the code is known, so an invalid code leaves the
  // reader where it was.
  const uint32_t two = peekBits(r, 2);
  if (two == 0) {
    skipBits(r, 2);
    return 0;
  }
  const uint32_t three = peekBits(r, 3);
  if (three < 7) {
    skipBits(r, 3);
    return int(three) - 1;  // 010 -> 1 ... 110 -> 5
  }
  // 111 then further ones: 1110 -> 6, 11110 -> 7, ..., 111111111110 -> 14.
  int ones = 3;
  while (ones < 12 && ((peekBits(r, ones + 1) & 1) == 1)) ++ones;
  if (ones >= 12) return -1;
  skipBits(r, ones + 1);
  return ones + 3;
}

int decodeDmv(BitReader& r, bool* ok) {
  const int length = decodeDmvLength(r);
  if (length < 0) {
    *ok = false;
    return 0;
  }
  if (length == 0) return 0;
  const int code = int(readBits(r, length));
  // A leading 1 marks a positive value. With length 3, 101 gives 5 and 010 gives 2 - 7 = -5;
  // smaller magnitudes have shorter lengths.
  if (code >> (length - 1)) return code;
  return code - ((1 << length) - 1);
}

// Two exceptions hang on this test and belong together: no marker is skipped between du and dv,
// and warpParameters takes the differences without the s / 2 scaling.
bool oldBuildAllowance(const DecoderCore& core) {
  return core.encoderVersion == 500 && core.encoderBuild >= 370 && core.encoderBuild <= 413;
}

// x // n: rounding division, halves away from zero, truncating toward zero otherwise.
int64_t roundDiv(int64_t x, int64_t n) { return x >= 1 ? (x + n / 2) / n : (x - n / 2) / n; }

}  // namespace

int decodeSpriteTrajectory(DecoderCore& core, BitReader& r) {
  const int points = core.vol.spriteWarpingPoints;
  if (points < 0 || points > 3) return DEC_BAD_FORMAT;
  const bool oldBuild = oldBuildAllowance(core);
  for (int i = 0; i < points; ++i) {
    bool ok = true;
    const int du = decodeDmv(r, &ok);
    if (!oldBuild) skipBits(r, 1);
    const int dv = decodeDmv(r, &ok);
    skipBits(r, 1);
    // decodeDmv can only clear ok, so one test after both components catches a bad code in either
    // of them.
    if (!ok) return DEC_BAD_FORMAT;
    core.trajectory[i][0] = int16_t(du);
    core.trajectory[i][1] = int16_t(dv);
  }
  // Only trailing zero points are dropped: (3, 1), (0, 0), (0, 0) leaves 1, while (0, 0), (2, 0)
  // stays 2.
  int n = points;
  while (n > 0 && core.trajectory[n - 1][0] == 0 && core.trajectory[n - 1][1] == 0) --n;
  core.effectiveWarpingPoints = n;
  if (n == 0) {
    core.skipPredictionKind = SkipPrediction::CopyMacroblock;
    core.gmcVectorRule = GmcVectorRule::Zero;
  } else if (n == 1) {
    core.skipPredictionKind = SkipPrediction::GmcTranslational;
    core.gmcVectorRule = GmcVectorRule::Centre;
  } else {
    core.skipPredictionKind = SkipPrediction::GmcAffine;
    core.gmcVectorRule = GmcVectorRule::Average;
  }
  return DEC_OK;
}

// The ranges of the prefixes adjoin: 1 to 16, 17 to 48 and 49 to 112 with either sign, then 113 to
// 624 and 625 to 1648, positive only. Zero has no code. For example 10 1 00011 has prefix 1, sign
// 1 and magnitude 3, giving 3 + 17 = 20. Four ones end the prefix without a closing 0.
int32_t decodeBrightnessChange(DecoderCore& core, BitReader& r) {
  int prefix = 0;
  while (prefix < 4 && readBit(r)) ++prefix;
  int32_t value;
  if (prefix == 3) {
    value = int32_t(readBits(r, 9)) + 113;
  } else if (prefix == 4) {
    value = int32_t(readBits(r, 10)) + 625;
  } else {
    static const int kBits[3] = {4, 5, 6};
    static const int kNegative[3] = {16, 48, 112};
    static const int kPositive[3] = {1, 17, 49};
    const int sign = int(readBit(r));
    const int32_t magnitude = int32_t(readBits(r, kBits[prefix]));
    value = sign ? magnitude + kPositive[prefix] : magnitude - kNegative[prefix];
  }
  core.brightnessChangeFactor = value;
  return value;
}

// Width and height must be nonzero, since roundDiv divides by them. Positions are in units of 1 /
// s sample, and r brings them to sixteenths.
WarpParams64 warpParameters(const DecoderCore& core, int points) {
  const int64_t W = core.width, H = core.height;
  const int acc = core.vol.spriteWarpingAccuracy;
  const int64_t s = int64_t(2) << acc;
  const int64_t r = 16 / s;
  // The warp is re-expressed over power-of-two distances Wp and Hp, so that applying it takes a
  // shift instead of a division by W or H.
  const int64_t Wp = int64_t(1) << ceilLog2(uint32_t(W));
  const int64_t Hp = int64_t(1) << ceilLog2(uint32_t(H));
  const int64_t du0 = core.trajectory[0][0], dv0 = core.trajectory[0][1];
  const int64_t du1 = core.trajectory[1][0], dv1 = core.trajectory[1][1];
  const int64_t du2 = core.trajectory[2][0], dv2 = core.trajectory[2][1];
  int64_t i0, j0, i1, j1, i2, j2;
  if (oldBuildAllowance(core)) {
    i0 = du0, j0 = dv0;
    i1 = W * s + du0 + du1, j1 = dv0 + dv1;
    i2 = du0 + du2, j2 = H * s + dv0 + dv2;
  } else {
    // The differences count half samples here, so s / 2 converts them to units of 1 / s.
    i0 = s / 2 * du0, j0 = s / 2 * dv0;
    i1 = s / 2 * (2 * W + du0 + du1), j1 = s / 2 * (dv0 + dv1);
    i2 = s / 2 * (du0 + du2), j2 = s / 2 * (2 * H + dv0 + dv2);
  }
  // Extends the line through the first two points from distance W to distance Wp. Taking 16 * Wp
  // out of the division means that only the displacement is rounded. With no motion, W = 352, Wp =
  // 512 and s = r = 4, i1 is 1408, the rounded part is 0 and i1v is 8192.
  const int64_t i1v = 16 * Wp + roundDiv((W - Wp) * r * i0 + Wp * (r * i1 - 16 * W), W);
  const int64_t j1v = roundDiv((W - Wp) * r * j0 + Wp * r * j1, W);
  WarpParams64 p{};
  p.offsetX = i0;
  p.offsetY = j0;
  // Two points fix only a rotation with uniform scale, hence a = d and b = -c. In the example
  // above a = 8192 and shift = 11, a step of 4 quarter samples per pixel.
  if (points == 2) {
    p.a = p.d = i1v - r * i0;
    p.b = r * j0 - j1v;
    p.c = j1v - r * j0;
    p.shift = ceilLog2(uint32_t(Wp * r));
    p.chromaShift = ceilLog2(uint32_t(4 * Wp * r));
    p.addX = (int64_t(1) << (p.chromaShift - 1)) + 2 * Wp * (r * i0 - 8);
    p.addY = (int64_t(1) << (p.chromaShift - 1)) + 2 * Wp * (r * j0 - 8);
  } else {
    const int64_t i2v = roundDiv((H - Hp) * r * i0 + Hp * r * i2, H);
    const int64_t j2v = 16 * Hp + roundDiv((H - Hp) * r * j0 + Hp * (r * j2 - 16 * H), H);
    // The factors Hp and Wp bring the horizontal and vertical slopes to the common denominator Wp
    // * Hp * r, so one shift serves all four.
    p.a = (i1v - r * i0) * Hp;
    p.b = (i2v - r * i0) * Wp;
    p.c = (j1v - r * j0) * Hp;
    p.d = (j2v - r * j0) * Wp;
    p.shift = ceilLog2(uint32_t(Wp * Hp * r));
    p.chromaShift = ceilLog2(uint32_t(4 * Wp * Hp * r));
    p.addX = (int64_t(1) << (p.chromaShift - 1)) + 2 * Wp * Hp * (r * i0 - 8);
    p.addY = (int64_t(1) << (p.chromaShift - 1)) + 2 * Wp * Hp * (r * j0 - 8);
  }
  p.round = int64_t(1) << (p.shift - 1);
  // Chroma starts from the same coefficients but needs its own copy, because the two sets may be
  // halved a different number of times.
  p.ca = p.a, p.cb = p.b, p.cc = p.c, p.cd = p.d;
  return p;
}

// Halving every term and lowering the shift by one leaves the result unchanged and helps the
// coefficients fit 16 bits: a = 8192, shift 11, round 1024 becomes a = 8, shift 1, round 1. Luma's
// round needs no test, being even while the shift exceeds 1; addX and addY contain the offset and
// may be odd.
WarpParams64 reduceWarpParameters(WarpParams64 p) {
  auto even = [](int64_t v) { return (v & 1) == 0; };
  while (p.shift > 1 && even(p.a) && even(p.b) && even(p.c) && even(p.d)) {
    p.a /= 2, p.b /= 2, p.c /= 2, p.d /= 2;
    p.round /= 2;
    --p.shift;
  }
  while (p.chromaShift > 1 && even(p.ca) && even(p.cb) && even(p.cc) && even(p.cd) && even(p.addX) && even(p.addY)) {
    p.ca /= 2, p.cb /= 2, p.cc /= 2, p.cd /= 2;
    p.addX /= 2, p.addY /= 2;
    --p.chromaShift;
  }
  return p;
}

namespace {

void storeWarp(DecoderCore& core, int points) {
  const WarpParams64 p = reduceWarpParameters(warpParameters(core, points));
  // Coefficients beyond 16 bits keep their low 16 bits (very large trajectories only).
  core.gmcLuma = {int32_t(p.offsetX), int32_t(p.offsetY), int16_t(p.a),     int16_t(p.b), int16_t(p.c),
                  int16_t(p.d),       int32_t(p.round),   int32_t(p.round), p.shift};
  // Chroma has no separate rounding fields: addX and addY already include half of the divisor.
  core.gmcChroma = {int32_t(p.addX), int32_t(p.addY), int16_t(p.ca), int16_t(p.cb),
                    int16_t(p.cc),   int16_t(p.cd),   p.chromaShift};
}

}  // namespace

void setupWarpTwoPoints(DecoderCore& core) { storeWarp(core, 2); }

void setupWarpThreePoints(DecoderCore& core) { storeWarp(core, 3); }

}  // namespace nubra::bitstream
