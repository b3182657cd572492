/*
 * Copies the core's state for the current VOP into one McSettings value, with the switches reduced
 * to exactly 0 or 1; coding type 2 selects the B reference setting.
 */
#include "decoder/recon/mc_settings.h"

namespace nubra::recon {

McSettings mcSettingsForVop(const DecoderCore& core, QuarterPelScratch* scratch) {
  McSettings s;
  s.kernels = core.kernels;
  s.scratch = scratch;
  s.roundingType = core.vopRoundingType ? 1 : 0;
  s.quarterSample = core.vol.quarterSample ? 1 : 0;
  s.mcWidth = core.mcWidth;
  s.mcHeight = core.mcHeight;
  s.encoderVersion = core.encoderVersion;
  s.standardChromaRounding = core.quarterPelChromaCompat ? 1 : 0;
  s.referenceEnabled = (core.vopCodingType == 2 ? core.referenceEnabledB : core.referenceEnabledP) ? 1 : 0;
  return s;
}

}  // namespace nubra::recon
