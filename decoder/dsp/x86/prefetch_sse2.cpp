#if defined(__SSE2__)

#include "decoder/dsp/x86/prefetch_sse2.h"

#include <xmmintrin.h>

namespace nubra::dsp::sse2 {

void prefetchQuarter(const std::uint8_t* luma, const std::uint8_t* u, const std::uint8_t* v, int lumaStride,
                     int chromaStride) {
  _mm_prefetch(reinterpret_cast<const char*>(luma), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(luma + lumaStride), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(luma + 2 * lumaStride), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(luma + 3 * lumaStride), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(u), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(u + chromaStride), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(v), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(v + chromaStride), _MM_HINT_T0);
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
