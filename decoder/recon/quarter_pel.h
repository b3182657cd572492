// Quarter-pel prediction of one luma block: the reference block is fetched with one extra row and column,
// extended by three mirrored samples at its own edges, filtered into half-sample planes and averaged into the
// quarter positions. Used by the quarter-pel motion-compensation operations.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_table.h"

namespace nubra::recon {

// The scratch planes of one instance (row length x rows for a block w wide and h high, h + 7 <= 23). Their
// contents never carry over from one block to the next.
struct QuarterPelScratch {
  static constexpr int kFetchRowLength = 24;     // P: fetched block, origin at row 3, column 3
  static constexpr int kHalfRowLength = 17;      // H, C, Q, QV
  static constexpr int kVerticalRowLength = 18;  // V: w + 1 columns
  std::uint8_t fetched[23 * kFetchRowLength];
  std::uint8_t horizontal[23 * kHalfRowLength];
  std::uint8_t vertical[16 * kVerticalRowLength];
  std::uint8_t centre[16 * kHalfRowLength];
  std::uint8_t quarter[23 * kHalfRowLength];
  std::uint8_t quarterVertical[16 * kHalfRowLength];
};

// Predicts a w x h block (16x16, 16x8 or 8x8) at quarter-sample fraction (fx, fy), 0..3 each, from src, the
// reference sample at the block's integer position. Reads (w + 1) x (h + 1) samples from src (only w x h when
// both fractions are 0, which copies and leaves the scratch untouched). oldComposition selects the averaging of
// streams from encoder versions 1 to 502 for the positions with an odd horizontal and non-zero vertical quarter.
void predictQuarterPel(const dsp::DecoderKernelTable& kernels, QuarterPelScratch& scratch, const std::uint8_t* src,
                       int srcStride, std::uint8_t* dst, int dstStride, int width, int height, int fx, int fy,
                       int rounding, bool oldComposition);

}  // namespace nubra::recon
