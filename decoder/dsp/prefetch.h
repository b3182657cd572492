// Kernel family: prefetching. The decoder's pictures are larger than the processor's caches, so the reference
// samples a macroblock is predicted from, and the picture areas it is written to, are mostly not cached when the
// macroblock starts. A caller names the macroblock it will work on next; the member asks the processor to bring
// its rows into the cache meanwhile. A member neither reads nor writes the area, so it changes no result; the
// area must lie inside the caller's buffers all the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/dsp/kernel_level.h"

namespace nubra::dsp {

// A quarter of a macroblock area's rows in each of `count` pictures, whose planes are planes[3k] (luma),
// planes[3k + 1] (u) and planes[3k + 2] (v): 4 luma rows from planes[3k] + lumaOffset and 2 rows of u and of v from
// chromaOffset on. One call for all the pictures a macroblock works with.
using PrefetchQuarterFn = void (*)(const std::uint8_t* const* planes, int count, std::ptrdiff_t lumaOffset,
                                   std::ptrdiff_t chromaOffset, int lumaStride, int chromaStride);

struct PrefetchKernels {
  PrefetchQuarterFn quarter = nullptr;
};

// What macroblock (mbX, mbY) asks for. A prefetch pays once per 64-byte line, and a line holds the luma rows of
// four macroblocks: so each group of four macroblocks of a row asks for one macroblock, eight columns ahead of the
// group's first (continuing on the next row near a row's end), each member of the group for one quarter of its
// rows. That spreads the requests over the group and leaves each of them time to arrive.
struct PrefetchTarget {
  int mbX, mbY;
  int quarter;  // 0..3: luma rows 4 * quarter .. + 3, chroma rows 2 * quarter .. + 1
};

// False when there is nothing to ask for (beyond the last macroblock).
inline bool prefetchTarget(int mbX, int mbY, int mbColumns, int mbRows, PrefetchTarget* target) {
  const int quarter = mbX % 4;
  int aheadX = mbX - quarter + 8, aheadY = mbY;
  if (aheadX >= mbColumns) {
    aheadX -= mbColumns;
    ++aheadY;
  }
  if (aheadX >= mbColumns || aheadY >= mbRows) return false;
  *target = {aheadX, aheadY, quarter};
  return true;
}

// The role is empty at the portable and MMX levels (those processors have no prefetch instruction), and callers
// then ask for nothing; the integer-SSE member prefetches each row of the quarter.
void installPrefetchKernels(PrefetchKernels& kernels, KernelLevel level);

}  // namespace nubra::dsp
