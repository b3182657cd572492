/*
 * Fills the post-processing roles in layers: portable members first, then the range-based
 * deringing pair for integer SSE, then the vector members.
 */
#include "decoder/dsp/post_kernels.h"

#include "decoder/dsp/post_portable.h"
#include "decoder/dsp/x86/post_sse2.h"

namespace nubra::dsp {

void installPostKernels(PostKernels& kernels, KernelLevel level) {
  kernels.deblockMacroblock = &portable::deblockMacroblock;
  kernels.blockActivity = &portable::measureBlockActivity;
  kernels.deringBlock = &portable::deringBlock;
  kernels.logoBlend16 = &portable::logoBlend16;
  kernels.logoBlendRect = &portable::logoBlendRect;
  kernels.noiseStrength = &portable::setNoiseStrength;
  kernels.noiseMacroblock = &portable::applyNoiseMacroblock;
  kernels.noiseFrame = &portable::applyNoiseFrame;
  if (level == KernelLevel::IntegerSse) {
    // The integer-SSE level smooths by block range and needs no activity.
    kernels.blockActivity = &portable::noActivity;
    kernels.deringBlock = &portable::deringBlockByRange;
  }
  // Must stay last, so that what it installs replaces the portable members; the portable level
  // skips it and keeps them all.
  if (level != KernelLevel::Portable) x86::installPostSse2(kernels, level);
}

}  // namespace nubra::dsp
