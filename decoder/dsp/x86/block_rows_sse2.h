// Loads and stores of one block row for the SSE2 members: a row of 16 takes a full 16-byte access, a row of 8 an
// 8-byte one, so that no member touches a byte beyond the block's columns.
#pragma once

#if defined(__SSE2__)

#include <cstdint>

#include <emmintrin.h>

namespace nubra::dsp::sse2 {

template <int Width>
inline __m128i loadRow(const std::uint8_t* p) {
  static_assert(Width == 16 || Width == 8);
  if constexpr (Width == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
}

template <int Width>
inline void storeRow(std::uint8_t* p, __m128i v) {
  static_assert(Width == 16 || Width == 8);
  if constexpr (Width == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

}  // namespace nubra::dsp::sse2

#endif
