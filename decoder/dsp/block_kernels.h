// Kernel family: inverse DCTs, add/put/clear of 8x8 blocks.
// Placeholder: the family's roles are added with the code that implements them.
#pragma once

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

struct BlockKernels {};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
inline void installBlockKernels(BlockKernels&, KernelLevel) {}

}  // namespace nubra::dsp
