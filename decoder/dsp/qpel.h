// Kernel family: quarter-pel filter passes.
// Placeholder: the family's roles are added with the code that implements them.
#pragma once

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

struct QpelKernels {};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
inline void installQpelKernels(QpelKernels&, KernelLevel) {}

}  // namespace nubra::dsp
