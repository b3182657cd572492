// Quarter-pel prediction of one luma block: the reference block with one extra row and column, extended by three
// mirrored samples at its own edges, filtered into half-sample values and averaged into the quarter positions by
// the whole-block kernel role. Used by the quarter-pel motion-compensation operations.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_table.h"

namespace nubra::recon {

// Predicts a w x h block (16x16, 16x8 or 8x8) at quarter-sample fraction (fx, fy), 0..3 each, from src, the
// reference sample at the block's integer position. Reads at most (w + 1) x (h + 1) samples from src (only w x h
// when both fractions are 0, which copies). oldComposition selects the averaging of streams from encoder versions
// 1 to 502 for the positions with an odd horizontal and non-zero vertical quarter. With `average` (16x16 and 8x8
// blocks only) the prediction p is averaged into the destination, dst = (dst + p + 1) >> 1.
void predictQuarterPel(const dsp::DecoderKernelTable& kernels, const std::uint8_t* src, int srcStride,
                       std::uint8_t* dst, int dstStride, int width, int height, int fx, int fy, int rounding,
                       bool oldComposition, bool average = false);

}  // namespace nubra::recon
