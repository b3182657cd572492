// The decoder's default allocator: blocks aligned to 64 bytes, with a size word, a mark and four guard bytes
// around them so that a stray write near a block is visible in a memory dump. Blocks of 1 MiB and more (the
// pictures of large streams) lie in large pages of their own where the system offers them: a picture then costs
// a page fault or two when first written instead of hundreds.
#pragma once

#include <cstddef>

namespace nubra {

// size bytes aligned to 64; null (and a line on standard output) when memory is short.
void* SU_malloc(size_t size);
// Releases a block of SU_malloc; null is accepted.
void SU_free(void* block);

}  // namespace nubra
