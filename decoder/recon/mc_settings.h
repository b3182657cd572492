// The motion-compensation settings of the VOP the core describes, for the macroblock layers.
#pragma once

#include "decoder/decoder_instance.h"
#include "decoder/recon/mc_p.h"

namespace nubra::recon {

// Kernels, rounding type, quarter-sample flag, clamp size, encoder version and chroma rounding switch of the
// core; reference use from the B setting for B-VOPs and the P setting for the others. scratch is the instance's
// quarter-pel scratch (needed with quarter-sample vectors).
McSettings mcSettingsForVop(const DecoderCore& core, QuarterPelScratch* scratch);

}  // namespace nubra::recon
