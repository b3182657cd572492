/*
 * Parses the picture-level headers: VOP header, short-header picture and video packet header. They
 * leave in the core what macroblock decoding needs, such as coding type, quantiser, f_codes, times
 * and warp parameters. State carries over from picture to picture: B-VOPs take their seconds and
 * distances from the references before them, and packet headers are checked against the current
 * VOP. Much of the order is therefore fixed, above all reading the old reference state before
 * overwriting it. The last two functions step through smaller time resolutions when a parse leaves
 * too much over.
 */
#include "decoder/bitstream/vop_header.h"

#include <algorithm>

#include "decoder/bitstream/sprite.h"

namespace nubra::bitstream {

namespace {

constexpr uint32_t kVopStartCode = 0x000001B6;

int32_t read(BitReader& r, int n) { return int32_t(readBits(r, n)); }

// Truncating division that tolerates a zero divisor by treating it as 1.
int64_t divide(int64_t a, int64_t b) { return a / (b == 0 ? 1 : b); }

// Must run before the new VOP's coded flag is stored, because it needs the flag of the previous
// reference. With references at 0 and 3 and a B-VOP at 1, trd is 3 and trb is 1.
void updateTimes(DecoderCore& core, int64_t t) {
  if (core.vopCodingType != 2) {
    // A reference that wasn't coded has its time replaced instead of becoming the older one.
    if (core.previousReferenceCoded) core.olderReferenceTime = core.newerReferenceTime;
    core.newerReferenceTime = t;
    // Equal times leave the previous distance in place instead of storing 0.
    if (t != core.olderReferenceTime) core.trd = int32_t(t - core.olderReferenceTime);
    return;
  }
  core.trb = int32_t(t - core.olderReferenceTime);
  if (core.vol.interlaced) {
    // The field time unit is the first positive TRB of an interlaced B-VOP; before that a unit of 1 stands in.
    if (core.fieldTimeUnit <= 0 && core.trb > 0) core.fieldTimeUnit = core.trb;
    const int64_t u = core.fieldTimeUnit > 0 ? core.fieldTimeUnit : 1;
    // Adding half a unit rounds times to whole frames, and the factor 2 counts fields. With u =
    // 1001 and times 0, 1001 and 3003, trbField is 2 and trdField is 6.
    const int64_t h = u / 2;
    const int64_t older = core.olderReferenceTime, newer = core.newerReferenceTime;
    core.trbField = int32_t(2 * (divide(t + h, u) - divide(older + h, u)));
    core.trdField = int32_t(2 * (divide(newer + h, u) - divide(older + h, u)));
  }
}

}  // namespace

// Threshold 0 means always and 7 means never. Between them the quantiser limit rises by 2 per
// step: threshold 1 accepts quantisers up to 12, threshold 6 up to 22.
int useIntraDcVlcRule(int quantiser, int intraDcVlcThr) {
  if (intraDcVlcThr == 0) return 1;
  if (intraDcVlcThr >= 7) return 0;
  return quantiser < 11 + 2 * intraDcVlcThr ? 1 : 0;
}

void parseVopComplexityEstimation(BitReader& r, DecoderCore& core) {
  const ComplexityEstimation& e = core.vol.complexity;
  if (e.estimationMethod != 0 && e.estimationMethod != 1) return;
  const int type = core.vopCodingType;
  if (type == 3 && core.vol.spriteEnable == 2) return;
  int kept = 0;
  auto field = [&](int32_t enabled, int bits) {
    if (!enabled) return;
    const int32_t value = read(r, bits);
    // The value is read before the limit is tested: up to 22 fields can be enabled, and those past
    // the sixteenth must still be consumed to keep the reader in step. An entry's index depends on
    // which fields are enabled.
    if (kept < 16) core.vopComplexity[kept++] = value;
  };
  const bool shape = !e.shapeDisable, set1 = !e.textureSet1Disable, set2 = !e.textureSet2Disable;
  const bool motion = !e.motionCompensationDisable, v2 = e.estimationMethod == 1 && !e.version2Disable;
  if (shape) {
    field(e.opaque, 8), field(e.transparent, 8), field(e.intraCae, 8), field(e.interCae, 8);
    field(e.noUpdate, 8), field(e.upsampling, 8);
  }
  // The order differs from the VOL flags: here intraBlocks and notCodedBlocks come first, and the
  // inter counts follow only for types other than 0.
  if (set1) field(e.intraBlocks, 8), field(e.notCodedBlocks, 8);
  if (set2) field(e.dctCoefs, 8), field(e.dctLines, 8), field(e.vlcSymbols, 8), field(e.vlcBits, 4);
  if (type != 0) {
    if (set1) field(e.interBlocks, 8), field(e.inter4vBlocks, 8);
    if (motion) {
      field(e.apm, 8), field(e.npm, 8), field(e.forwBackMcQ, 8), field(e.halfpel2, 8), field(e.halfpel4, 8);
      if (type == 2) field(e.interpolateMcQ, 8);
    }
  }
  if (v2) {
    field(e.sadct, 8);
    if (type != 0) field(e.quarterpel, 8);
  }
}

int parseVopHeader(BitReader& r, DecoderCore& core) {
  byteAlign(r);
  int attempts = 0;
  while (peekBits(r, 32) != kVopStartCode) {
    // Gives up after 101 stuffing skips, so data without a VOP start code can't hold the loop.
    if (++attempts > 101) return -1;
    skipStuffing(r);
  }
  skipBits(r, 32);
  const int type = read(r, 2);
  int64_t seconds;
  if (type != 2) {
    // The base is saved before this VOP advances the count, as B-VOPs that follow lie before it in
    // time. With secondsCount 4, the bits 110 put a reference at second 6, and a later B-VOP with
    // 10 is at second 5.
    core.referenceSecondsBase = core.secondsCount;
    seconds = core.secondsCount;
    while (readBit(r) && bitsLeft(r) > 0) {
      ++seconds;
      ++core.secondsCount;
    }
  } else {
    seconds = core.referenceSecondsBase;
    while (readBit(r) && bitsLeft(r) > 0) ++seconds;
  }
  skipBits(r, 1);
  core.vopTimeIncrement = read(r, timeIncrementBits(core.vol.timeIncrementResolution));
  skipBits(r, 1);
  core.vopSeconds = seconds;
  // Time in ticks: resolution 30, second 2 and increment 15 give 75. The product is formed in 64
  // bits so that long streams don't overflow it.
  const int64_t t = int64_t(core.vol.timeIncrementResolution) * seconds + core.vopTimeIncrement;
  core.vopCodingType = type;
  updateTimes(core, t);
  core.vopCoded = read(r, 1);
  // Stored only now, after updateTimes has used the flag of the reference before.
  if (type != 2) core.previousReferenceCoded = core.vopCoded;
  // A VOP that isn't coded ends here; its time has been counted, but the previous coding types and
  // all later fields keep their values.
  if (!core.vopCoded) {
    skipStuffing(r);
    return 0;
  }
  // Has to precede the next assignment, which overwrites the type it saves. A B-VOP is never
  // recorded as a reference.
  if (core.previousCodingType != 2) core.previousReferenceType = core.previousCodingType;
  core.previousCodingType = core.vopCodingType = type;
  core.vopRoundingType = (type == 1 || (type == 3 && core.vol.spriteEnable == 2)) ? read(r, 1) : 0;
  if (!core.vol.complexityEstimationDisable) parseVopComplexityEstimation(r, core);
  core.intraDcVlcThr = read(r, 3);
  if (core.vol.interlaced) {
    core.topFieldFirst = read(r, 1);
    core.alternateVerticalScan = read(r, 1);
  }
  // Back to plain copying before the sprite part, so that settings from an earlier GMC picture
  // don't leak into this one.
  core.skipPredictionKind = SkipPrediction::CopyMacroblock;
  core.gmcVectorRule = GmcVectorRule::Zero;
  core.skipPredictionHook = nullptr;
  core.gmcMotionHook = nullptr;
  core.effectiveWarpingPoints = 0;
  if (type == 3 && (core.vol.spriteEnable == 1 || core.vol.spriteEnable == 2)) {
    if (core.vol.spriteWarpingPoints > 3) return DEC_BAD_FORMAT;
    if (core.vol.spriteWarpingPoints > 0) {
      const int result = decodeSpriteTrajectory(core, r);
      if (result != 0) return result;
    }
    if (core.vol.spriteBrightnessChange) decodeBrightnessChange(core, r);
    // Rejected only after the trajectory and brightness change have been read.
    if (core.vol.spriteEnable == 1) {
      core.unsupportedTools = kUnsupportedStaticSpriteVop;
      return DEC_UNSUPPORTED;
    }
  }
  core.quantiser = clampQuantiser(read(r, core.vol.quantPrecision));
  core.useIntraDcVlc = useIntraDcVlcRule(core.quantiser, core.intraDcVlcThr);
  if (type != 0) {
    core.vopFcodeForward = read(r, 3);
    if (core.vopFcodeForward == 0) return DEC_BAD_FORMAT;
  }
  if (type == 2) core.vopFcodeBackward = read(r, 3);
  // A B-VOP's marker must not be mistaken for the start of a vector of either direction: it is longer than both
  // f_codes make a vector code, and never shorter than 18 bits.
  core.resyncMarkerLength = type == 0   ? 17
                            : type == 2 ? std::max(18, 16 + std::max(core.vopFcodeForward, core.vopFcodeBackward))
                                        : 16 + core.vopFcodeForward;
  if (type == 3) {
    if (core.vol.spriteWarpingPoints > 3) return DEC_BAD_FORMAT;
    // The VOL's point count decides here, not the trimmed one, so warp parameters are computed
    // even if trailing points are zero.
    if (core.vol.spriteWarpingPoints == 2) setupWarpTwoPoints(core);
    if (core.vol.spriteWarpingPoints == 3) setupWarpThreePoints(core);
  }
  return 0;
}

int parseShortVideoHeader(BitReader& r, DecoderCore& core) {
  const uint32_t marker = peekBits(r, 22);
  // The end code also returns 0; callers tell it from a picture by shortVideoHeader being 0.
  if (marker == 0x3F) {  // end of sequence: 0000 0000 0000 0000 1111 11
    skipBits(r, 22);
    core.shortVideoHeader = 0;
    return 0;
  }
  if (marker != 0x20) {
    core.shortVideoHeader = 0;
    return -1;
  }
  skipBits(r, 22);
  core.shortVideoHeader = 1;
  core.encoderVersion = 263;
  core.temporalReference = read(r, 8);
  skipBits(r, 2);  // marker_bit, zero_bit
  core.splitScreenIndicator = read(r, 1);
  core.documentCameraIndicator = read(r, 1);
  core.fullPictureFreezeRelease = read(r, 1);
  core.sourceFormat = read(r, 3);
  struct Format {
    int width, height, mbsPerGob, gobs;
  };
  // Indexed by sourceFormat, with an unused row 0. mbsPerGob * gobs covers the picture: 176x144
  // has 11 * 9 = 99 macroblocks. In the two largest formats a group spans two and four macroblock
  // rows, as in 88 = 2 * 44.
  static const Format kFormats[6] = {{0, 0, 0, 0},       {128, 96, 8, 6},    {176, 144, 11, 9},
                                     {352, 288, 22, 18}, {704, 576, 88, 18}, {1408, 1152, 352, 18}};
  if (core.sourceFormat < 1 || core.sourceFormat > 5) return DEC_BAD_FORMAT;
  const Format& f = kFormats[core.sourceFormat];
  core.pictureCodingType = read(r, 1);
  core.shortHeaderReserved = read(r, 4);
  core.quantiser = clampQuantiser(read(r, 5));
  // After one skipped bit, each 1 announces eight more bits to pass over, and a 0 ends the list.
  skipBits(r, 1);
  while (readBit(r) && bitsLeft(r) > 0) skipBits(r, 8);
  // The implied stream of a short-header picture.
  VolFields& v = core.vol;
  // These fields are overwritten because later stages read core.vol, which might still describe an
  // earlier VOL.
  v.shape = 0;
  v.obmcDisable = 1;
  v.quantType = 0;
  v.resyncMarkerDisable = 1;
  v.dataPartitioned = 0;
  v.reversibleVlc = 0;
  v.interlaced = 0;
  v.complexityEstimationDisable = 1;
  v.scalability = 0;
  v.not8Bit = 0;
  v.bitsPerPixel = 8;
  v.spriteEnable = 0;
  v.quarterSample = 0;
  v.width = f.width;
  v.height = f.height;
  const int type = core.pictureCodingType ? 1 : 0;
  if (core.previousCodingType != 2) core.previousReferenceType = core.previousCodingType;
  core.previousCodingType = core.vopCodingType = type;
  core.vopRoundingType = 0;
  // The short header carries neither a rounding type nor an f_code, so both get fixed values.
  core.vopFcodeForward = 1;
  core.vopCoded = 1;
  core.useIntraDcVlc = 0;
  core.mbsPerGob = f.mbsPerGob;
  core.gobCount = f.gobs;
  core.lastShortHeaderIntra = type == 0 ? 1 : 0;
  return 0;
}

int parseVideoPacketHeader(BitReader& r, DecoderCore& core) {
  skipStuffing(r);
  // The marker length comes from the VOP header, so that must have been parsed for the current
  // picture.
  skipResyncMarker(r, core.vol.resyncMarkerDisable != 0, core.resyncMarkerLength);
  core.packetFirstMacroblock = read(r, core.mbNumberBits);
  core.quantiser = clampQuantiser(read(r, 5));
  core.useIntraDcVlc = useIntraDcVlcRule(core.quantiser, core.intraDcVlcThr);
  // Without the extension bit the packet relies on the VOP header for everything but its position
  // and quantiser.
  if (!readBit(r)) return 0;
  while (readBit(r) && bitsLeft(r) > 0) ++core.secondsCount;
  skipBits(r, 1);
  core.vopTimeIncrement = read(r, timeIncrementBits(core.vol.timeIncrementResolution));
  skipBits(r, 1);
  // The extension repeats VOP fields; a different coding type or f_code means the packet doesn't
  // fit this picture.
  if (read(r, 2) != core.vopCodingType) return DEC_BAD_FORMAT;
  const int32_t threshold = read(r, 3);
  if (core.vopCodingType == 3 && core.vol.spriteWarpingPoints > 0) {
    // The trajectory is read again to pass over it; the warp parameters of the VOP header stay.
    const GmcLumaParams luma = core.gmcLuma;
    const GmcChromaParams chroma = core.gmcChroma;
    decodeSpriteTrajectory(core, r);
    core.gmcLuma = luma;
    core.gmcChroma = chroma;
  }
  // The rule was already applied with the old threshold above, so it is evaluated again only when
  // the threshold changes.
  if (threshold != core.intraDcVlcThr) {
    core.intraDcVlcThr = threshold;
    core.useIntraDcVlc = useIntraDcVlcRule(core.quantiser, core.intraDcVlcThr);
  }
  if (core.vopCodingType != 0) {
    if (read(r, 3) != core.vopFcodeForward) return DEC_BAD_FORMAT;
    if (core.vopCodingType == 2 && read(r, 3) != core.vopFcodeBackward) return DEC_BAD_FORMAT;
  }
  return 0;
}

// Each call halves the resolution: a guess of 5 becomes 4 and gives 1 << 4 = 16. A return of 1
// means there is a new value to parse with, and 0 means to stop.
int nextTimeResolutionGuess(DecoderCore& core) {
  if (core.timeResolutionGuess >= 1) {
    --core.timeResolutionGuess;
    core.vol.timeIncrementResolution = 1 << core.timeResolutionGuess;
    return 1;
  }
  if (core.timeResolutionGuess == 0 || core.timeResolutionGuess == -1) {
    // After the guess 1 (2^0) there is nothing smaller to try: restore the default and give up.
    core.vol.timeIncrementResolution = 15;
    core.timeResolutionGuess = -2;
    return 0;
  }
  return 0;
}

int retryTimeResolution(int64_t left, DecoderCore& core) {
  // The sign is dropped, so a surplus and a deficit count alike: 128 or -128 is tolerated, 129 or
  // -129 moves on to the next guess.
  const int64_t magnitude = left < 0 ? -left : left;
  if (magnitude < 129) return 0;
  return nextTimeResolutionGuess(core);
}

}  // namespace nubra::bitstream
