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

// Copies `rows` rows of the block's w + 1 columns into the fetched plane from block row 0; with extendColumns each
// row also gets three samples mirrored at its own edges on either side (column -k takes column k - 1, column
// w + k takes column w + 1 - k), which the horizontal pass reads. A width known at compile time turns each row
// copy into one move.
template <int W>
void fetchRows(const std::uint8_t* src, int srcStride, Scratch& s, int rows, bool extendColumns) {
  std::uint8_t* row = s.fetched + kFetchedOrigin;
  for (int j = 0; j < rows; ++j, row += S, src += srcStride) {
    std::memcpy(row, src, W);
    row[W] = src[W];
    if (extendColumns) {
      row[-1] = row[0];
      row[-2] = row[1];
      row[-3] = row[2];
      row[W + 1] = row[W];
      row[W + 2] = row[W - 1];
      row[W + 3] = row[W - 2];
    }
  }
}

// The three rows above and below the fetched h + 1 rows, mirrored at the block's own edge rows (row -k takes
// row k - 1, row h + k takes row h + 1 - k); whole plane rows are copied.
void mirrorRows(Scratch& s, int h) {
  std::uint8_t* top = s.fetched + kExtendedOrigin;  // block row 0, plane column 0
  for (int k = 1; k <= 3; ++k) {
    std::memcpy(top - k * S, top + (k - 1) * S, S);
    std::memcpy(top + (h + k) * S, top + (h + 1 - k) * S, S);
  }
}

void fetch(const std::uint8_t* src, int srcStride, Scratch& s, int w, int rows, bool extendColumns) {
  if (w == 16) {
    fetchRows<16>(src, srcStride, s, rows, extendColumns);
  } else {
    fetchRows<8>(src, srcStride, s, rows, extendColumns);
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
    fetch(src, srcStride, s, w, h, true);
    if (fx == 2) {
      horizontalPass(fetchedBlock - 3, S, dst, dstStride, h, r);
    } else {
      horizontalPass(fetchedBlock - 3, S, horizontalBlock, S, h, r);
      averageTwo(fetchedBlock + dx, horizontalBlock, S, dst, dstStride, h);
    }
    return;
  }

  fetch(src, srcStride, s, w, h + 1, fx != 0);
  mirrorRows(s, h);

  if (fx == 0) {
    if (fy == 2) {
      verticalPass(fetchedTop, S, dst, dstStride, h, r);
    } else {
      verticalPass(fetchedTop, S, s.vertical, S, h, r);
      averageTwo(fetchedBlock + dy * S, s.vertical, S, dst, dstStride, h);
    }
    return;
  }

  // Every other position filters the horizontal values of all h + 7 rows.
  horizontalPass(fetchedTop - 3, S, s.horizontal, S, h + 7, r);

  if (fx == 2) {
    if (fy == 2) {
      verticalPass(s.horizontal, S, dst, dstStride, h, r);
    } else {
      verticalPass(s.horizontal, S, s.centre, S, h, r);
      averageTwo(horizontalBlock + dy * S, s.centre, S, dst, dstStride, h);
    }
    return;
  }

  if (oldComposition) {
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
  averageTwo(fetchedTop + dx, s.horizontal, S, s.quarter, S, h + 7);
  if (fy == 2) {
    verticalPass(s.quarter, S, dst, dstStride, h, r);
  } else {
    verticalPass(s.quarter, S, s.quarterVertical, S, h, r);
    averageTwo(s.quarter + kExtendedOrigin + dy * S, s.quarterVertical, S, dst, dstStride, h);
  }
}

}  // namespace nubra::recon
