#if defined(__SSE2__)

#include "decoder/dsp/x86/prefetch_sse2.h"

#include <xmmintrin.h>

namespace nubra::dsp::sse2 {

void prefetchMacroblock(const std::uint8_t* luma, const std::uint8_t* u, const std::uint8_t* v, int lumaStride,
                        int chromaStride) {
  for (int row = 0; row < 16; ++row) {
    _mm_prefetch(reinterpret_cast<const char*>(luma), _MM_HINT_T0);
    luma += lumaStride;
  }
  for (int row = 0; row < 8; ++row) {
    _mm_prefetch(reinterpret_cast<const char*>(u), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(v), _MM_HINT_T0);
    u += chromaStride;
    v += chromaStride;
  }
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
