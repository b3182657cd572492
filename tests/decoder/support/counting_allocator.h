// An allocator pair for DecInitParams that counts live blocks, so tests can see that a release frees everything,
// and can be told to fail the n-th allocation.
#pragma once

#include "decoder/nubra.h"

#include <cstddef>

namespace nubra::test {

struct CountingAllocator {
  static void reset(long failAt = -1);  // failAt: index of the allocation that fails (-1: none)
  static long live();                   // blocks allocated and not yet freed
  static long allocations();            // allocations so far (failed ones included)
  static void* allocate(size_t size);
  static void release(void* block);
  static DecInitParams params(int32_t codecVersion, int32_t mode = 0);
};

}  // namespace nubra::test
