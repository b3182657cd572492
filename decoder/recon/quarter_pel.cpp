/*
 * Only picks a kernel, by block size, by whether both fractions are zero and by averaging, and
 * hands it the whole block; no sample is touched here.
 */
#include "decoder/recon/quarter_pel.h"

namespace nubra::recon {

void predictQuarterPel(const dsp::DecoderKernelTable& kernels, const std::uint8_t* src, int srcStride,
                       std::uint8_t* dst, int dstStride, int w, int h, int fx, int fy, int r, bool oldComposition,
                       bool average) {
  const bool wide = w == 16;
  if (fx == 0 && fy == 0) {
    const auto& k = kernels.halfpel;
    const dsp::HalfPelFn copy =
        average ? (wide ? k.average16x16[dsp::kHalfPelCopy] : k.average8x8[dsp::kHalfPelCopy])
                : (wide ? (h == 16 ? k.block16x16[0][dsp::kHalfPelCopy] : k.block16x8[0][dsp::kHalfPelCopy])
                        : k.block8x8[0][dsp::kHalfPelCopy]);
    // The copy kernels take both pointers before both strides, while the quarter-pel kernels below
    // take each pointer with its stride.
    copy(src, dst, srcStride, dstStride);
    return;
  }
  const auto& q = kernels.qpel;
  const dsp::QpelBlockFn block = average ? (wide ? q.average16 : q.average8) : (wide ? q.block16 : q.block8);
  block(src, srcStride, dst, dstStride, h, fx, fy, r, oldComposition ? 1 : 0);
}

}  // namespace nubra::recon
