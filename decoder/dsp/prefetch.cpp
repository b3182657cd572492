/*
 * Sets the prefetch role, which stays null except at the integer-SSE level of a build with SSE2.
 */
#include "decoder/dsp/prefetch.h"

#include "decoder/dsp/x86/prefetch_sse2.h"

namespace nubra::dsp {

void installPrefetchKernels(PrefetchKernels& kernels, KernelLevel level) {
  kernels.quarter = nullptr;
#if defined(__SSE2__)
  if (level == KernelLevel::IntegerSse) kernels.quarter = sse2::prefetchQuarter;
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
