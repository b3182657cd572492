// Kernel family: global motion compensation. A warp computes a reference position per output sample in units
// of 1/s sample (s = 2^(accuracy + 1), accuracy 0..3) and interpolates bilinearly with rounding control; the
// translational case interpolates whole blocks at one fraction in 1/16 sample.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// Luma warp: for sample (i, j), as 16-bit values,
//   X = ((a * i + b * j + roundX) >> shift) + offsetX,  Y = ((c * i + d * j + roundY) >> shift) + offsetY,
// the sums taken in 32 bits with wrap-around, X and Y cut to 16 bits; shifts above 31 act as 31.
struct GmcLumaWarp {
  std::int32_t offsetX, offsetY;
  std::int16_t a, b, c, d;
  std::int32_t roundX, roundY;
  std::uint32_t shift;
};

// Chroma warp: for chroma sample (i, j) with i' = 4i + 1, j' = 4j + 1,
//   Xc = sat16((a * i' + b * j' + addX) >> shift),  Yc = sat16((c * i' + d * j' + addY) >> shift),
// the sums in 32 bits with wrap-around; shifts above 31 act as 31.
struct GmcChromaWarp {
  std::int32_t addX, addY;
  std::int16_t a, b, c, d;
  std::uint64_t shift;
};

// Warps a 16x16 luma block (or an 8x8 chroma block) at picture position (x0, y0) of ref into the same position
// of dst (both plane pointers at the top-left picture sample). Integer positions are clamped to -16..width-1 and
// -16..height-1 (chroma: -8), so with width and height at most the picture size every read stays inside the
// plane's border. Chroma results are clipped to 0..255.
using GmcLumaWarpFn = void (*)(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0, int y0,
                               const GmcLumaWarp& warp, int accuracy, int rounding, int width, int height);
using GmcChromaWarpFn = void (*)(const std::uint8_t* ref, std::uint8_t* dst, int refStride, int dstStride, int x0,
                                 int y0, const GmcChromaWarp& warp, int accuracy, int rounding, int width, int height);
// An 8x8 block at fraction (fx, fy) in 1/16 sample (0..15 each) from src and its right and lower neighbours:
//   ((p00 (16 - fx) + p01 fx) (16 - fy) + (p10 (16 - fx) + p11 fx) fy + 128 - r) >> 8.
using GmcBilinearFn = void (*)(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride, int fx, int fy,
                               int rounding);

struct GmcKernels {
  GmcLumaWarpFn lumaWarp = nullptr;
  GmcBilinearFn bilinear = nullptr;
  GmcChromaWarpFn chromaWarp = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installGmcKernels(GmcKernels& kernels, KernelLevel level);

// Positions of the two warps, shared by the kernels and the vector derivation.
inline std::int16_t gmcLumaPosition(std::int16_t a, std::int16_t b, std::int32_t round, std::int32_t offset,
                                    std::uint32_t shift, std::int16_t i, std::int16_t j) {
  const std::uint32_t sum = static_cast<std::uint32_t>(std::int32_t{a} * i) +
                            static_cast<std::uint32_t>(std::int32_t{b} * j) + static_cast<std::uint32_t>(round);
  const std::int32_t shifted = static_cast<std::int32_t>(sum) >> (shift > 31 ? 31 : shift);
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(shifted) + static_cast<std::uint32_t>(offset)));
}

inline std::int16_t gmcChromaPosition(std::int16_t a, std::int16_t b, std::int32_t add, std::uint64_t shift,
                                      std::int32_t iPrime, std::int32_t jPrime) {
  const std::uint32_t sum = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(iPrime) +
                            static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(jPrime) +
                            static_cast<std::uint32_t>(add);
  const std::int32_t shifted = static_cast<std::int32_t>(sum) >> (shift > 31 ? 31 : static_cast<int>(shift));
  return static_cast<std::int16_t>(shifted < -32768 ? -32768 : (shifted > 32767 ? 32767 : shifted));
}

}  // namespace nubra::dsp
