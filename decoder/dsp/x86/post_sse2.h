// SSE2 members of the post-processing roles: deblocking, logo blend and noise, each giving the portable bytes.
#pragma once

#include "decoder/dsp/post_kernels.h"

namespace nubra::dsp::x86 {

// Replaces the roles that have a vector member at this level; a build without SSE2 keeps the portable members.
void installPostSse2(PostKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp::x86
