/*
 * Asks the cache for the start of four luma rows and two rows of both chroma planes for each
 * picture in the list, so that a later read of those samples can find them loaded.
 */
#if defined(__SSE2__)

#include "decoder/dsp/x86/prefetch_sse2.h"

#include <xmmintrin.h>

namespace nubra::dsp::sse2 {

void prefetchQuarter(const std::uint8_t* const* planes, int count, std::ptrdiff_t lumaOffset,
                     std::ptrdiff_t chromaOffset, int lumaStride, int chromaStride) {
  for (int k = 0; k < count; ++k) {
    // Three pointers belong to one picture, luma first: k = 1 takes entries 3, 4 and 5.
    const char* luma = reinterpret_cast<const char*>(planes[3 * k] + lumaOffset);
    const char* u = reinterpret_cast<const char*>(planes[3 * k + 1] + chromaOffset);
    const char* v = reinterpret_cast<const char*>(planes[3 * k + 2] + chromaOffset);
    _mm_prefetch(luma, _MM_HINT_T0);
    _mm_prefetch(luma + lumaStride, _MM_HINT_T0);
    _mm_prefetch(luma + 2 * lumaStride, _MM_HINT_T0);
    _mm_prefetch(luma + 3 * lumaStride, _MM_HINT_T0);
    _mm_prefetch(u, _MM_HINT_T0);
    _mm_prefetch(u + chromaStride, _MM_HINT_T0);
    _mm_prefetch(v, _MM_HINT_T0);
    _mm_prefetch(v + chromaStride, _MM_HINT_T0);
  }
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
