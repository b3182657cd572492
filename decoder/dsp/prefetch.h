// Kernel family: prefetching. The decoder's pictures are larger than the processor's caches, so the reference
// samples a macroblock is predicted from, and the picture areas it is written to, are mostly not cached when the
// macroblock starts. A caller names the macroblock it will work on next; the member asks the processor to bring
// its rows into the cache meanwhile. A member neither reads nor writes the area, so it changes no result; the
// area must lie inside the caller's buffers all the same.
#pragma once

#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// The rows of one macroblock area: 16 rows at luma, 8 rows at each of u and v.
using PrefetchMacroblockFn = void (*)(const std::uint8_t* luma, const std::uint8_t* u, const std::uint8_t* v,
                                      int lumaStride, int chromaStride);

struct PrefetchKernels {
  PrefetchMacroblockFn macroblock = nullptr;
};

// A prefetch pays once per 64-byte line, and a line holds the luma rows of four macroblocks: so only every fourth
// macroblock of a row (mbX a multiple of 4) asks, for the macroblock four columns ahead, or, when that lies
// beyond the row, for the first macroblock of the next row. False when there is nothing to ask for.
inline bool prefetchTarget(int mbX, int mbY, int mbColumns, int mbRows, int* targetX, int* targetY) {
  if (mbX % 4 != 0) return false;
  if (mbX + 4 < mbColumns) {
    *targetX = mbX + 4;
    *targetY = mbY;
    return true;
  }
  if (mbY + 1 >= mbRows) return false;
  *targetX = 0;
  *targetY = mbY + 1;
  return true;
}

// The portable and MMX members do nothing (those processors have no prefetch instruction); the integer-SSE
// member prefetches each row.
void installPrefetchKernels(PrefetchKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
