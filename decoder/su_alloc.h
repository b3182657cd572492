// The decoder's default allocator: blocks aligned to 64 bytes, with a size word, a mark and four guard bytes
// around them so that a stray write near a block is visible in a memory dump.
#pragma once

#include <cstddef>

namespace nubra {

// size bytes aligned to 64; null (and a line on standard output) when memory is short.
void* SU_malloc(size_t size);
// Releases a block of SU_malloc; null is accepted.
void SU_free(void* block);

}  // namespace nubra
