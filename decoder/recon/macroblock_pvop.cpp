// One macroblock of a P- or S-VOP (not data-partitioned).
#include "decoder/recon/block.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"
#include "decoder/recon/macroblock_header.h"
#include "decoder/recon/motion_vectors.h"

namespace nubra::recon {

namespace {

bool gmcVop(const DecoderCore& c) { return c.vopCodingType == 3 && c.vol.spriteEnable == 2; }

// The GMC vectors and prediction of the macroblock, by the operations the VOP header installed; without them the
// co-located copy with a zero vector (what no remaining warping point means).
void predictGmc(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  if (c.gmcMotionHook) {
    c.gmcMotionHook(instance);
  } else {
    zeroMacroblockVectors(c, true);
  }
  if (c.skipPredictionHook) {
    c.skipPredictionHook(instance);
  } else {
    copyCurrentMacroblock(instance);
  }
}

// The hook of P- and S-VOPs runs only in slice mode on the picture this call outputs.
void hookP(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  if (!c.yuvOutputFormat && decodingTheOutput(c)) callMacroblockHook(instance);
}

int decodeVectors(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  if (c.mbType == 0 || c.mbType == 1) {
    if (c.mcsel) {
      zeroMacroblockVectors(c, true);
      return 1;
    }
    if (c.vol.interlaced) {
      if (!decodeFieldMotionVector(r, c, c.mbX, c.mbY, 0)) return 0;
      if (c.fieldPrediction && !decodeFieldMotionVector(r, c, c.mbX, c.mbY, 1)) return 0;
      return 1;
    }
    return decodeMotionVector(r, c, c.mbX, c.mbY, -1);
  }
  if (c.mbType == 2) {
    for (int b = 0; b < 4; ++b) {
      if (!decodeMotionVector(r, c, c.mbX, c.mbY, b)) return 0;
    }
    return 1;
  }
  zeroMacroblockVectors(c, c.vol.interlaced != 0);
  return 1;
}

int finish(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c.quantiserMap.at(c.mbX, c.mbY) = int8_t(c.quantiser);
  advanceMacroblock(c);
  return 1;
}

}  // namespace

int decodeMacroblocksP(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  const bool gmc = gmcVop(c);
  const bool highlight = c.highlightMacroblocks && gmc;
  c.notCoded = int32_t(bitstream::readBit(r));
  c.notCodedMap[size_t(c.mbY) * c.mapColumns + c.mbX] = c.notCoded;
  c.mcsel = 0;

  if (c.notCoded) {
    zeroMacroblockVectors(c, c.vol.interlaced != 0);
    if (gmc) {
      predictGmc(instance);
      if (highlight) highlightMacroblock(instance, -48);
    } else if (!c.referenceEnabledP || !(c.previousReferenceType == 1 && c.mbTypeMap.at(c.mbX, c.mbY) == -1)) {
      // Skipped in the previous P-VOP as well: the target already holds these samples (unless reference use is
      // off, when the macroblock is mid-grey whatever the target holds).
      copyCurrentMacroblock(instance);
    }
    c.mbTypeMap.at(c.mbX, c.mbY) = -1;
    c.fieldPredictionMap.at(c.mbX, c.mbY) = 0;
    hookP(instance);
    if (highlight) highlightMacroblock(instance, 48);
    return finish(instance);
  }

  const int mcbpc = decodeMcbpcP(r);
  c.mcbpc = mcbpc;
  c.mbType = mcbpc & 7;
  c.cbpc = (mcbpc >> 4) & 3;
  c.mbTypeMap.at(c.mbX, c.mbY) = mcbpc < 0 ? 7 : c.mbType;
  if (mcbpc < 0) return 0;
  const bool intra = c.mbType == 3 || c.mbType == 4;
  if (gmc && (c.mbType == 0 || c.mbType == 1)) c.mcsel = int32_t(bitstream::readBit(r));
  if (intra && !c.shortVideoHeader) c.acPredFlag = int32_t(bitstream::readBit(r));
  if (c.mbType == 7) return 0;
  c.cbpy = decodeCbpy(r, intra);
  if (c.cbpy < 0) return 0;
  c.cbp = c.cbpy * 4 + c.cbpc;
  if (c.mbType == 1 || c.mbType == 4) applyDquant(r, c);
  if (c.vol.interlaced) {
    decodeInterlacedInfo(r, c);
    c.fieldPredictionMap.at(c.mbX, c.mbY) = c.fieldPrediction == 1 ? 1 : 0;
  } else {
    c.fieldPrediction = 0;
  }
  if (!decodeVectors(instance)) return 0;

  int16_t* block = instance.reader->block;
  if (intra) {
    resetPredictors(c);
    const IntraMacroblock blocks = intraMacroblockOf(c.decodePicture, c);
    for (int b = 0; b < 6; ++b) {
      if (!intraBlock(blocks, r, c, block, b, (c.cbp >> (5 - b)) & 1)) return 0;
    }
    hookP(instance);
    return finish(instance);
  }
  const bool gmcHighlight = highlight && c.mcsel;
  if (gmcHighlight) highlightMacroblock(instance, 32);
  // With reference use off the VOP's prediction operations are the grey fills (selectVopFunctions).
  if (c.mcsel) {
    predictGmc(instance);
  } else {
    motionCompensateMacroblock(instance);
  }
  for (int b = 0; b < 6; ++b) {
    if (!((c.cbp >> (5 - b)) & 1)) continue;
    if (!decodeInterBlock(r, c, block)) return 0;
    if (c.residualEnabled) addInterResidual(instance, block, b);
  }
  if (gmcHighlight) highlightMacroblock(instance, -32);
  hookP(instance);
  if (gmcHighlight) highlightMacroblock(instance, 32);
  return finish(instance);
}

}  // namespace nubra::recon
