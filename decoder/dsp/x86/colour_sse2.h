// SSE2 members of the colour converters. They compute the portable formulas exactly; only the number of pixels
// computed at once differs (16 per step, the remainder of a row through the portable row).
#pragma once

#include "decoder/dsp/colour.h"

namespace nubra::dsp::x86 {

// Replaces the roles that have a vector member at this level; a build without SSE2 keeps the portable members.
void installColourSse2(ColourKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp::x86
