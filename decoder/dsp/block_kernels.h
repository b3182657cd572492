// Kernel family: the 8x8 block kernels (clear, add with clipping, the three inverse DCTs).
// Blocks are 64 int16 in raster order; pictures are unsigned 8-bit samples addressed by the block's top-left
// sample and a stride in bytes.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

using ClearBlockFn = void (*)(std::int16_t* block);
// dst[r][c] = clamp(dst[r][c] + block[8r + c], 0, 255) over 8 rows of 8.
using AddBlockClipFn = void (*)(const std::int16_t* block, std::uint8_t* dst, int stride);
// Inverse DCT in place.
using IdctInPlaceFn = void (*)(std::int16_t* block);
// Exact inverse DCT of the block (left unchanged), each result clamped to 0..255 and stored in 8 rows.
using IdctPutFn = void (*)(const std::int16_t* block, std::uint8_t* dst, int stride);

struct BlockKernels {
  ClearBlockFn clearBlock = nullptr;
  AddBlockClipFn addBlockClip = nullptr;
  // The fixed-point 16-bit transform used by every MPEG-4 block; all members give identical output.
  IdctInPlaceFn idctExact = nullptr;
  IdctPutFn idctPut = nullptr;
  // The 32-bit transform of codec-311 inter blocks: the input arrives transposed (vertical frequency v and
  // horizontal frequency u at 8u + v), the output is the residual in normal orientation, each value in -256..255.
  IdctInPlaceFn idctSeparable = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installBlockKernels(BlockKernels& kernels, KernelLevel level);

// The portable members: the reference behaviour every vector member reproduces bit for bit.
namespace portable {
void clearBlock(std::int16_t* block);
void addBlockClip(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctExact(std::int16_t* block);
void idctPut(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctSeparable(std::int16_t* block);
}  // namespace portable

}  // namespace nubra::dsp
