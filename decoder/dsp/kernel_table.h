// The decoder's kernel table: one pointer per kernel role, grouped by family, each family declared in its own
// header. One immutable table exists per kernel level, built once per process on first use; an instance keeps a
// pointer to the table of its level and calls kernels only through it.
#pragma once

#include "decoder/dsp/average.h"
#include "decoder/dsp/block_kernels.h"
#include "decoder/dsp/colour.h"
#include "decoder/dsp/gmc.h"
#include "decoder/dsp/halfpel.h"
#include "decoder/dsp/kernel_level.h"
#include "decoder/dsp/post_kernels.h"
#include "decoder/dsp/prefetch.h"
#include "decoder/dsp/qpel.h"

namespace nubra::dsp {

struct DecoderKernelTable {
  BlockKernels block;
  HalfPelKernels halfpel;
  QpelKernels qpel;
  AverageKernels average;
  GmcKernels gmc;
  ColourKernels colour;
  PostKernels post;
  PrefetchKernels prefetch;
};

// The table of one level, built on first use (thread-safe) and never changed afterwards.
const DecoderKernelTable& decoderKernels(KernelLevel level);

// Processor feature bits.
enum CpuFeature : unsigned {
  kCpuMmx = 1,
  kCpu3DNow = 4,
  kCpuMmxExtensions = 8,  // AMD's MMX extensions (integer SSE without SSE)
  kCpuSse = 0x10,
  kCpuSse2 = 0x20,
};

// The feature bits of this processor (0 without CPUID or on other architectures).
unsigned getCpuFeatures();

// The level the feature bits select: integer SSE with SSE or the MMX extensions, MMX with MMX, else portable.
KernelLevel kernelLevelForFeatures(unsigned features);

// The level new instances use: a level forced by forceKernelLevel, else one named by the environment variable
// NUBRA_CPU (portable, mmx or isse), else the one the processor selects.
KernelLevel selectedKernelLevel();

// Forces the level of instances created from now on (tests and the harness); clearKernelLevel undoes it.
void forceKernelLevel(KernelLevel level);
void clearForcedKernelLevel();

// Parses "portable", "mmx" or "isse"; false for anything else.
bool parseKernelLevel(const char* text, KernelLevel* level);

// Run after every decode or conversion call: the vector members use no MMX registers, so there is no state to
// clear, and the role is a no-operation at every level.
inline void endVectorCode() {}

}  // namespace nubra::dsp
