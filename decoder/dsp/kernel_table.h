// The decoder's kernel table: one pointer per kernel role, grouped by family, each family declared in its own
// header. One immutable table exists per kernel level, built once per process on first use; an instance keeps a
// pointer to the table of its level and calls kernels only through it.
#pragma once

#include "decoder/dsp/block_kernels.h"
#include "decoder/dsp/colour.h"
#include "decoder/dsp/gmc.h"
#include "decoder/dsp/halfpel.h"
#include "decoder/dsp/kernel_level.h"
#include "decoder/dsp/post_kernels.h"
#include "decoder/dsp/qpel.h"

namespace nubra::dsp {

struct DecoderKernelTable {
  BlockKernels block;
  HalfPelKernels halfpel;
  QpelKernels qpel;
  GmcKernels gmc;
  ColourKernels colour;
  PostKernels post;
};

// The table of one level, built on first use (thread-safe) and never changed afterwards.
const DecoderKernelTable& decoderKernels(KernelLevel level);

}  // namespace nubra::dsp
