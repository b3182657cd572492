// Kernel family: global motion compensation warps and bilinear interpolation.
// Placeholder: the family's roles are added with the code that implements them.
#pragma once

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

struct GmcKernels {};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
inline void installGmcKernels(GmcKernels&, KernelLevel) {}

}  // namespace nubra::dsp
