// SSE2 members of the block kernels (the "MMX" level of the kernel table). Available when the build targets
// SSE2; they give exactly the output of the portable members.
#pragma once

#include <cstdint>

namespace nubra::dsp::sse2 {

inline constexpr bool kAvailable =
#if defined(__SSE2__)
    true;
#else
    false;
#endif

void clearBlock(std::int16_t* block);
void addBlockClip(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctExact(std::int16_t* block);
void idctPut(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctPutDc(std::int16_t dc, std::uint8_t* dst, int stride);
void idctAdd(const std::int16_t* block, std::uint8_t* dst, int stride);
void dequantMpegIntra(const std::int32_t* matrix, std::int16_t* block, int quantiser);
void dequantH263(std::int16_t* block, int quantiser, int first);

}  // namespace nubra::dsp::sse2
