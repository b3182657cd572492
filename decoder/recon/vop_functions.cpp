// Per-VOP selection of the motion-compensation operations: rounding form, quarter or half sample, the clamping
// area, and grey prediction when the debug switch of the VOP's type turns reference use off.
#include "decoder/recon/layer_seams.h"

namespace nubra::recon {

void selectVopFunctions(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  McSettings& s = c.mcSettings;
  s.kernels = c.kernels;
  s.scratch = &c.qpelScratch;
  s.roundingType = c.vopRoundingType;
  s.quarterSample = c.vol.quarterSample;
  s.mcWidth = c.mcWidth;
  s.mcHeight = c.mcHeight;
  s.encoderVersion = c.encoderVersion;
  s.standardChromaRounding = c.quarterPelChromaCompat;
  s.referenceEnabled = c.vopCodingType == 2 ? c.referenceEnabledB : c.referenceEnabledP;
  c.mcOperations = selectMcOperations(s);
}

}  // namespace nubra::recon
