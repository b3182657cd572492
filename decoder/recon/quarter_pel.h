// Quarter-pel prediction of one luma block: the reference block is fetched with one extra row and column,
// extended by three mirrored samples at its own edges, filtered into half-sample planes and averaged into the
// quarter positions. Used by the quarter-pel motion-compensation operations.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_table.h"

namespace nubra::recon {

// The scratch planes of one instance, all with one row length so that the averaging kernels can combine any two
// of them. A plane that covers the extension rows (P, H, Q) holds h + 7 rows, its block row 0 at row 3; the others
// (V, C, QV) hold h rows (h <= 16). Their contents never carry over from one block to the next.
struct QuarterPelScratch {
  static constexpr int kRowLength = 32;
  static constexpr int kExtendedRows = 23;
  static constexpr int kBlockRows = 16;
  alignas(16) std::uint8_t fetched[kExtendedRows * kRowLength];       // P: columns -3..w + 3 from row offset 0
  alignas(16) std::uint8_t horizontal[kExtendedRows * kRowLength];    // H
  alignas(16) std::uint8_t vertical[kBlockRows * kRowLength];         // V: w + 1 columns
  alignas(16) std::uint8_t centre[kBlockRows * kRowLength];           // C
  alignas(16) std::uint8_t quarter[kExtendedRows * kRowLength];       // Q
  alignas(16) std::uint8_t quarterVertical[kBlockRows * kRowLength];  // QV
};

// Predicts a w x h block (16x16, 16x8 or 8x8) at quarter-sample fraction (fx, fy), 0..3 each, from src, the
// reference sample at the block's integer position. Reads at most (w + 1) x (h + 1) samples from src (only w x h
// when both fractions are 0, which copies and leaves the scratch untouched). oldComposition selects the averaging
// of streams from encoder versions 1 to 502 for the positions with an odd horizontal and non-zero vertical quarter.
void predictQuarterPel(const dsp::DecoderKernelTable& kernels, QuarterPelScratch& scratch, const std::uint8_t* src,
                       int srcStride, std::uint8_t* dst, int dstStride, int width, int height, int fx, int fy,
                       int rounding, bool oldComposition);

}  // namespace nubra::recon
