#include "decoder/dsp/block_kernels.h"

#include "decoder/dsp/x86/block_kernels_sse2.h"

namespace nubra::dsp {

void installBlockKernels(BlockKernels& kernels, KernelLevel level) {
  kernels.clearBlock = portable::clearBlock;
  kernels.addBlockClip = portable::addBlockClip;
  kernels.idctExact = portable::idctExact;
  kernels.idctPut = portable::idctPut;
  kernels.idctPutDc = portable::idctPutDc;
  kernels.idctAdd = portable::idctAdd;
  // The separable transform has no vector member: it is defined by its portable arithmetic alone.
  kernels.idctSeparable = portable::idctSeparable;
  kernels.dequantMpegIntra = portable::dequantMpegIntra;
  kernels.dequantH263 = portable::dequantH263;
#if defined(__SSE2__)
  // The family has no integer-SSE members, so that level keeps these.
  if (level != KernelLevel::Portable) {
    kernels.clearBlock = sse2::clearBlock;
    kernels.addBlockClip = sse2::addBlockClip;
    kernels.idctExact = sse2::idctExact;
    kernels.idctPut = sse2::idctPut;
    kernels.idctPutDc = sse2::idctPutDc;
    kernels.idctAdd = sse2::idctAdd;
    kernels.dequantMpegIntra = sse2::dequantMpegIntra;
    kernels.dequantH263 = sse2::dequantH263;
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
