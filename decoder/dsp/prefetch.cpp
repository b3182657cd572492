#include "decoder/dsp/prefetch.h"

#include "decoder/dsp/x86/prefetch_sse2.h"

namespace nubra::dsp {

namespace portable {

void prefetchNothing(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, int) {}

}  // namespace portable

void installPrefetchKernels(PrefetchKernels& kernels, KernelLevel level) {
  kernels.macroblock = portable::prefetchNothing;
#if defined(__SSE2__)
  if (level == KernelLevel::IntegerSse) kernels.macroblock = sse2::prefetchMacroblock;
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
