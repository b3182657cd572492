#include "decoder/recon/quarter_pel.h"

#include <cstring>

namespace nubra::recon {

namespace {

using Scratch = QuarterPelScratch;
constexpr int S = Scratch::kRowLength;

// Block row 0, column 0 of an extended plane (rows -3..h + 3 from its start).
constexpr int kExtendedOrigin = 3 * S;
// Block column 0 of the fetched plane, whose rows start at column -3.
constexpr int kFetchedOrigin = kExtendedOrigin + 3;

// The three rows above and below the h + 1 rows of an extended plane, mirrored at the block's own edge rows
// (row -k takes row k - 1, row h + k takes row h + 1 - k); whole plane rows are copied. The horizontal pass and the
// averages work row by row, so the rows they would compute from mirrored rows are these copies of computed rows.
void mirrorRows(std::uint8_t* plane, int h) {
  std::uint8_t* top = plane + kExtendedOrigin;  // block row 0, plane column 0
  for (int k = 1; k <= 3; ++k) {
    std::memcpy(top - k * S, top + (k - 1) * S, S);
    std::memcpy(top + (h + k) * S, top + (h + 1 - k) * S, S);
  }
}

}  // namespace

void predictQuarterPel(const dsp::DecoderKernelTable& kernels, QuarterPelScratch& s, const std::uint8_t* src,
                       int srcStride, std::uint8_t* dst, int dstStride, int w, int h, int fx, int fy, int r,
                       bool oldComposition) {
  const bool wide = w == 16;
  if (fx == 0 && fy == 0) {
    const auto& k = kernels.halfpel;
    const dsp::HalfPelFn copy = wide
                                    ? (h == 16 ? k.block16x16[0][dsp::kHalfPelCopy] : k.block16x8[0][dsp::kHalfPelCopy])
                                    : k.block8x8[0][dsp::kHalfPelCopy];
    copy(src, dst, srcStride, dstStride);
    return;
  }
  const dsp::QpelFetchFn fetch = wide ? kernels.qpel.fetch16 : kernels.qpel.fetch8;
  const dsp::QpelPassFn horizontalPass = wide ? kernels.qpel.horizontal16 : kernels.qpel.horizontal8;
  const dsp::QpelPassFn verticalPass = wide ? kernels.qpel.vertical16 : kernels.qpel.vertical8;
  const dsp::AverageTwoFn averageTwo = wide ? kernels.average.two16[r] : kernels.average.two8[r];
  const int dx = fx == 3 ? 1 : 0;  // [fx = 3]
  const int dy = fy == 3 ? 1 : 0;  // [fy = 3]

  std::uint8_t* const fetchedBlock = s.fetched + kFetchedOrigin;  // P(0, 0)
  std::uint8_t* const fetchedTop = fetchedBlock - 3 * S;          // P(0, -3)
  std::uint8_t* const horizontalBlock = s.horizontal + kExtendedOrigin;

  if (fy == 0) {
    // Horizontal positions: only the block's own rows, no vertical extension.
    fetch(src, srcStride, fetchedBlock, S, h);
    if (fx == 2) {
      horizontalPass(fetchedBlock - 3, S, dst, dstStride, h, r);
    } else {
      horizontalPass(fetchedBlock - 3, S, horizontalBlock, S, h, r);
      averageTwo(fetchedBlock + dx, horizontalBlock, S, dst, dstStride, h);
    }
    return;
  }

  fetch(src, srcStride, fetchedBlock, S, h + 1);

  if (fx == 0) {
    mirrorRows(s.fetched, h);
    if (fy == 2) {
      verticalPass(fetchedTop, S, dst, dstStride, h, r);
    } else {
      verticalPass(fetchedTop, S, s.vertical, S, h, r);
      averageTwo(fetchedBlock + dy * S, s.vertical, S, dst, dstStride, h);
    }
    return;
  }

  // Every other position reads the horizontal values of the h + 1 fetched rows.
  horizontalPass(fetchedBlock - 3, S, horizontalBlock, S, h + 1, r);

  if (fx == 2) {
    mirrorRows(s.horizontal, h);
    if (fy == 2) {
      verticalPass(s.horizontal, S, dst, dstStride, h, r);
    } else {
      verticalPass(s.horizontal, S, s.centre, S, h, r);
      averageTwo(horizontalBlock + dy * S, s.centre, S, dst, dstStride, h);
    }
    return;
  }

  if (oldComposition) {
    mirrorRows(s.fetched, h);
    mirrorRows(s.horizontal, h);
    // V over columns 0..w: the last column by a second pass over the eight columns that end at it.
    verticalPass(fetchedTop, S, s.vertical, S, h, r);
    kernels.qpel.vertical8(fetchedTop + w - 7, S, s.vertical + w - 7, S, h, r);
    verticalPass(s.horizontal, S, s.centre, S, h, r);
    if (fy == 2) {
      averageTwo(s.vertical + dx, s.centre, S, dst, dstStride, h);
    } else {
      const dsp::AverageFourFn averageFour = wide ? kernels.average.four16[r] : kernels.average.four8[r];
      averageFour(fetchedBlock + dy * S + dx, horizontalBlock + dy * S, s.vertical + dx, s.centre, S, dst, dstStride,
                  h);
    }
    return;
  }

  // Odd horizontal quarter: the average of the samples and the horizontal values, filtered vertically.
  std::uint8_t* const quarterBlock = s.quarter + kExtendedOrigin;
  averageTwo(fetchedBlock + dx, horizontalBlock, S, quarterBlock, S, h + 1);
  mirrorRows(s.quarter, h);
  if (fy == 2) {
    verticalPass(s.quarter, S, dst, dstStride, h, r);
  } else {
    verticalPass(s.quarter, S, s.quarterVertical, S, h, r);
    averageTwo(quarterBlock + dy * S, s.quarterVertical, S, dst, dstStride, h);
  }
}

}  // namespace nubra::recon
