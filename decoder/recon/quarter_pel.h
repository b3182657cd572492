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
// Inline: the frame predictions call it with a constant block size, which then chooses the kernel at compile time.
inline void predictQuarterPel(const dsp::DecoderKernelTable& kernels, const std::uint8_t* src, int srcStride,
                              std::uint8_t* dst, int dstStride, int width, int height, int fx, int fy, int rounding,
                              bool oldComposition, bool average = false) {
  const bool wide = width == 16;
  if (fx == 0 && fy == 0) {
    const auto& k = kernels.halfpel;
    const dsp::HalfPelFn copy =
        average ? (wide ? k.average16x16[dsp::kHalfPelCopy] : k.average8x8[dsp::kHalfPelCopy])
                : (wide ? (height == 16 ? k.block16x16[0][dsp::kHalfPelCopy] : k.block16x8[0][dsp::kHalfPelCopy])
                        : k.block8x8[0][dsp::kHalfPelCopy]);
    copy(src, dst, srcStride, dstStride);
    return;
  }
  const auto& q = kernels.qpel;
  const dsp::QpelBlockFn block = average ? (wide ? q.average16 : q.average8) : (wide ? q.block16 : q.block8);
  block(src, srcStride, dst, dstStride, height, fx, fy, rounding, oldComposition ? 1 : 0);
}

}  // namespace nubra::recon
