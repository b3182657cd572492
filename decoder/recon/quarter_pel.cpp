#include "decoder/recon/quarter_pel.h"

#include <cstring>

namespace nubra::recon {

namespace {

using Scratch = QuarterPelScratch;

// A view of one scratch plane at its block origin.
struct Plane {
  std::uint8_t* origin;
  int stride;
  std::uint8_t at(int i, int j) const { return origin[j * stride + i]; }
};

void fetch(const std::uint8_t* src, int srcStride, Scratch& s, int w, int h) {
  constexpr int L = Scratch::kFetchRowLength;
  std::uint8_t* origin = s.fetched + 3 * L + 3;
  for (int j = 0; j <= h; ++j) {
    std::memcpy(origin + j * L, src + j * srcStride, static_cast<std::size_t>(w + 1));
  }
  // Three rows above and below, mirrored at the block's own edge rows.
  for (int k = 1; k <= 3; ++k) {
    std::memcpy(origin - k * L, origin + (k - 1) * L, static_cast<std::size_t>(w + 1));
    std::memcpy(origin + (h + k) * L, origin + (h + 1 - k) * L, static_cast<std::size_t>(w + 1));
  }
  // Then three columns on each side over all h + 7 rows.
  for (int j = -3; j <= h + 3; ++j) {
    std::uint8_t* row = origin + j * L;
    for (int k = 1; k <= 3; ++k) {
      row[-k] = row[k - 1];
      row[w + k] = row[w + 1 - k];
    }
  }
}

// Horizontal half-sample values of every fetched row: 16 per row, whatever the block width.
void computeHorizontal(const dsp::QpelKernels& q, Scratch& s, int h, int r) {
  for (int j = 0; j < h + 7; ++j) {
    const std::uint8_t* row = s.fetched + j * Scratch::kFetchRowLength;
    std::uint8_t* out = s.horizontal + j * Scratch::kHalfRowLength;
    q.horizontalRow(row, r, out);
    q.horizontalRow(row + 8, r, out + 8);
  }
}

// Vertical half-sample values of the fetched block, columns 0..w (the last one by the portable formula).
void computeVertical(const dsp::QpelKernels& q, Scratch& s, int w, int h, int r) {
  constexpr int L = Scratch::kFetchRowLength;
  const std::uint8_t* top = s.fetched + 3;  // row -3 of the block, column 0
  for (int j = 0; j < h; ++j) {
    std::uint8_t* out = s.vertical + j * Scratch::kVerticalRowLength;
    for (int group = 0; group < w; group += 8) {
      q.verticalRow(top + j * L + group, r, L, out + group);
    }
    const std::uint8_t* c = top + j * L + w;
    out[w] = dsp::qpelFilter(c[0], c[L], c[2 * L], c[3 * L], c[4 * L], c[5 * L], c[6 * L], c[7 * L], r);
  }
}

// Vertical half-sample values of a plane of h + 7 rows (row 3 = block row 0) with row length 17.
void computeVerticalOf(const dsp::QpelKernels& q, const std::uint8_t* source, std::uint8_t* out, int w, int h, int r) {
  constexpr int L = Scratch::kHalfRowLength;
  for (int j = 0; j < h; ++j) {
    for (int group = 0; group < w; group += 8) {
      q.verticalRow(source + j * L + group, r, L, out + j * L + group);
    }
  }
}

void computeQuarter(Scratch& s, int w, int h, int fx, int r) {
  const int q = fx == 3 ? 1 : 0;
  const std::uint8_t* fetchedTop = s.fetched + 3;  // row -3, column 0
  for (int j = 0; j < h + 7; ++j) {
    const std::uint8_t* p = fetchedTop + j * Scratch::kFetchRowLength + q;
    const std::uint8_t* hrow = s.horizontal + j * Scratch::kHalfRowLength;
    std::uint8_t* out = s.quarter + j * Scratch::kHalfRowLength;
    for (int i = 0; i < w; ++i) out[i] = static_cast<std::uint8_t>((p[i] + hrow[i] + 1 - r) >> 1);
  }
}

// The averages run row by row over non-overlapping rows with a width known at compile time (8 or 16), so the
// compiler emits vector code for them.
template <int W>
void averageRows(const std::uint8_t* a, int aStride, const std::uint8_t* b, int bStride, std::uint8_t* dst,
                 int dstStride, int h, int r) {
  for (int j = 0; j < h; ++j) {
    const std::uint8_t* __restrict ra = a + j * aStride;
    const std::uint8_t* __restrict rb = b + j * bStride;
    std::uint8_t* __restrict out = dst + j * dstStride;
    for (int i = 0; i < W; ++i) out[i] = static_cast<std::uint8_t>((ra[i] + rb[i] + 1 - r) >> 1);
  }
}

void average(const Plane& a, const Plane& b, std::uint8_t* dst, int dstStride, int w, int h, int r) {
  if (w == 16) return averageRows<16>(a.origin, a.stride, b.origin, b.stride, dst, dstStride, h, r);
  if (w == 8) return averageRows<8>(a.origin, a.stride, b.origin, b.stride, dst, dstStride, h, r);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i)
      dst[j * dstStride + i] = static_cast<std::uint8_t>((a.at(i, j) + b.at(i, j) + 1 - r) >> 1);
  }
}

void average4(const Plane& a, const Plane& b, const Plane& c, const Plane& d, std::uint8_t* dst, int dstStride, int w,
              int h, int r) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      dst[j * dstStride + i] =
          static_cast<std::uint8_t>((a.at(i, j) + b.at(i, j) + c.at(i, j) + d.at(i, j) + 2 - r) >> 2);
    }
  }
}

dsp::HalfPelFn copyKernel(const dsp::HalfPelKernels& k, int w, int h) {
  if (w == 16) return h == 16 ? k.block16x16[0][dsp::kHalfPelCopy] : k.block16x8[0][dsp::kHalfPelCopy];
  return k.block8x8[0][dsp::kHalfPelCopy];
}

}  // namespace

void predictQuarterPel(const dsp::DecoderKernelTable& kernels, QuarterPelScratch& s, const std::uint8_t* src,
                       int srcStride, std::uint8_t* dst, int dstStride, int w, int h, int fx, int fy, int r,
                       bool oldComposition) {
  const dsp::HalfPelFn copy = copyKernel(kernels.halfpel, w, h);
  if (fx == 0 && fy == 0) {
    copy(src, dst, srcStride, dstStride);
    return;
  }
  fetch(src, srcStride, s, w, h);

  const bool oddX = fx == 1 || fx == 3;
  const bool oddY = fy == 1 || fy == 3;
  // Only the planes the position reads are computed.
  const bool needH = fx != 0;
  const bool needV = fx == 0 || (oddX && oldComposition && fy != 0);
  const bool needC = fy != 0 && (fx == 2 || (oddX && oldComposition));
  const bool needQ = oddX && !oldComposition && fy != 0;
  if (needH || needC || needQ) computeHorizontal(kernels.qpel, s, h, r);
  if (needV) computeVertical(kernels.qpel, s, w, h, r);
  if (needC) computeVerticalOf(kernels.qpel, s.horizontal, s.centre, w, h, r);
  if (needQ) {
    computeQuarter(s, w, h, fx, r);
    computeVerticalOf(kernels.qpel, s.quarter, s.quarterVertical, w, h, r);
  }

  constexpr int F = Scratch::kFetchRowLength, L = Scratch::kHalfRowLength;
  const int dx = fx == 3 ? 1 : 0;  // [fx = 3]
  const int dy = fy == 3 ? 1 : 0;  // [fy = 3]
  const Plane fetched{s.fetched + 3 * F + 3, F};
  const Plane horizontal{s.horizontal + 3 * L, L};
  const Plane vertical{s.vertical, Scratch::kVerticalRowLength};
  const Plane centre{s.centre, L};
  const Plane quarter{s.quarter + 3 * L, L};
  const Plane quarterVertical{s.quarterVertical, L};
  auto shifted = [](const Plane& p, int i, int j) { return Plane{p.origin + j * p.stride + i, p.stride}; };

  if (fx == 0) {
    if (fy == 2) {
      copy(vertical.origin, dst, vertical.stride, dstStride);
    } else {
      average(shifted(fetched, 0, dy), vertical, dst, dstStride, w, h, r);
    }
  } else if (fy == 0) {
    if (fx == 2) {
      copy(horizontal.origin, dst, horizontal.stride, dstStride);
    } else {
      average(shifted(fetched, dx, 0), horizontal, dst, dstStride, w, h, r);
    }
  } else if (fx == 2) {
    if (fy == 2) {
      copy(centre.origin, dst, centre.stride, dstStride);
    } else {
      average(shifted(horizontal, 0, dy), centre, dst, dstStride, w, h, r);
    }
  } else if (oddY) {
    if (oldComposition) {
      average4(shifted(fetched, dx, dy), shifted(horizontal, 0, dy), shifted(vertical, dx, 0), centre, dst, dstStride,
               w, h, r);
    } else {
      average(shifted(quarter, 0, dy), quarterVertical, dst, dstStride, w, h, r);
    }
  } else {  // odd horizontal quarter, vertical half
    if (oldComposition) {
      average(shifted(vertical, dx, 0), centre, dst, dstStride, w, h, r);
    } else {
      copy(quarterVertical.origin, dst, quarterVertical.stride, dstStride);
    }
  }
}

}  // namespace nubra::recon
