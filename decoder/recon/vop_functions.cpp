// Per-VOP selection of the motion-compensation operations: rounding form, quarter or half sample, the clamping
// area, grey prediction when the debug switch of the VOP's type turns reference use off, and the GMC operations
// that the VOP header chose by the warping points that remain.
#include "decoder/recon/gmc.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"

namespace nubra::recon {

void selectVopFunctions(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  McSettings& s = c.mcSettings;
  s.kernels = c.kernels;
  s.roundingType = c.vopRoundingType;
  s.quarterSample = c.vol.quarterSample;
  s.mcWidth = c.mcWidth;
  s.mcHeight = c.mcHeight;
  s.encoderVersion = c.encoderVersion;
  s.referenceEnabled = c.vopCodingType == 2 ? c.referenceEnabledB : c.referenceEnabledP;
  c.mcOperations = selectMcOperations(s);
  // With reference use off every prediction of the VOP is mid-grey, global motion compensation included: the copy
  // operation then writes the grey fill.
  const SkipPrediction skipPrediction = s.referenceEnabled ? c.skipPredictionKind : SkipPrediction::CopyMacroblock;
  switch (skipPrediction) {
    case SkipPrediction::GmcTranslational:
      c.skipPredictionHook = predictGmcTranslational;
      break;
    case SkipPrediction::GmcAffine:
      c.skipPredictionHook = predictGmcAffine;
      break;
    default:
      c.skipPredictionHook = copyCurrentMacroblock;
      break;
  }
  switch (c.gmcVectorRule) {
    case GmcVectorRule::Centre:
      c.gmcMotionHook = gmcVectorCentre;
      break;
    case GmcVectorRule::Average:
      c.gmcMotionHook = gmcVectorAverage;
      break;
    default:
      c.gmcMotionHook = gmcVectorZero;
      break;
  }
}

}  // namespace nubra::recon
