// Kernel family: the 8x8 block kernels (clear, add with clipping, the three inverse DCTs, MPEG intra and H.263
// dequantisation).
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
// The same for a block whose only non-zero coefficient is the DC, given as a value: intra blocks without AC
// coefficients are common, and the value in a register spares the transform the block's memory.
using IdctPutDcFn = void (*)(std::int16_t dc, std::uint8_t* dst, int stride);
// The exact inverse DCT of the block (left unchanged) added to 8 rows of 8 samples with clipping: the bytes of
// idctExact followed by addBlockClip, without the residual going through memory in between.
using IdctAddFn = void (*)(const std::int16_t* block, std::uint8_t* dst, int stride);

// MPEG dequantisation of the AC coefficients 1..63 of an intra block (raster order, weighting matrix in raster
// order): v = level * matrix * quantiser * 2 / 16 truncated toward zero and cut to its low 16 bits (nothing
// saturates), then mismatch control over those 63 values: when their exclusive or is even, the least significant
// bit of block[63] is inverted. block[0] is left as it is. Any matrix and quantiser give the portable result; the
// vector member is fast for the values streams carry (matrix entries 0..255, quantiser 1..31).
using DequantIntraFn = void (*)(const std::int32_t* matrix, std::int16_t* block, int quantiser);

// H.263 dequantisation of block[first..63] (first 0 or 1; an intra DC is never changed here): zero stays zero,
// otherwise level * 2 * quantiser plus quantiser' for a positive level and minus it for a negative one, quantiser'
// being the quantiser rounded down to an odd number; cut to the low 16 bits. Any quantiser gives the portable
// result.
using DequantH263Fn = void (*)(std::int16_t* block, int quantiser, int first);

struct BlockKernels {
  ClearBlockFn clearBlock = nullptr;
  AddBlockClipFn addBlockClip = nullptr;
  // The fixed-point 16-bit transform used by every MPEG-4 block; all members give identical output.
  IdctInPlaceFn idctExact = nullptr;
  IdctPutFn idctPut = nullptr;
  IdctPutDcFn idctPutDc = nullptr;
  IdctAddFn idctAdd = nullptr;
  // The 32-bit transform of codec-311 inter blocks: the input arrives transposed (vertical frequency v and
  // horizontal frequency u at 8u + v), the output is the residual in normal orientation, each value in -256..255.
  IdctInPlaceFn idctSeparable = nullptr;
  DequantIntraFn dequantMpegIntra = nullptr;
  DequantH263Fn dequantH263 = nullptr;
};

// Fills the family's roles with the members of the given level (portable where a role has no vector member).
void installBlockKernels(BlockKernels& kernels, KernelLevel level);

// The portable members: the reference behaviour every vector member reproduces bit for bit.
namespace portable {
void clearBlock(std::int16_t* block);
void addBlockClip(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctExact(std::int16_t* block);
void idctPut(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctPutDc(std::int16_t dc, std::uint8_t* dst, int stride);
void idctAdd(const std::int16_t* block, std::uint8_t* dst, int stride);
void idctSeparable(std::int16_t* block);
void dequantMpegIntra(const std::int32_t* matrix, std::int16_t* block, int quantiser);
void dequantH263(std::int16_t* block, int quantiser, int first);
}  // namespace portable

}  // namespace nubra::dsp
