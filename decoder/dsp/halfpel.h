// Kernel family: half-pel copies and averages for motion compensation.
// Placeholder: the family's roles are added with the code that implements them.
#pragma once

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

struct HalfPelKernels {};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
inline void installHalfPelKernels(HalfPelKernels&, KernelLevel) {}

}  // namespace nubra::dsp
