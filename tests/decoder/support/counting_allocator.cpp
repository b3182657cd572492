/*
 * Wraps malloc and free with counters that are shared by the whole process, so reset has to come
 * before the allocations a test wants to count.
 */
#include "tests/decoder/support/counting_allocator.h"

#include <cstdlib>

namespace nubra::test {

namespace {
long liveBlocks = 0;
long allocationCount = 0;
long failIndex = -1;
}  // namespace

void CountingAllocator::reset(long failAt) {
  liveBlocks = 0;
  allocationCount = 0;
  failIndex = failAt;
}

long CountingAllocator::live() { return liveBlocks; }

long CountingAllocator::allocations() { return allocationCount; }

void* CountingAllocator::allocate(size_t size) {
  const long index = allocationCount++;
  if (index == failIndex) return nullptr;
  // A request for 0 bytes asks for 1, since malloc(0) may return null and would then pass for a
  // failed allocation.
  void* block = std::malloc(size ? size : 1);
  if (block) ++liveBlocks;
  return block;
}

void CountingAllocator::release(void* block) {
  if (!block) return;
  --liveBlocks;
  std::free(block);
}

DecInitParams CountingAllocator::params(int32_t codecVersion, int32_t mode) {
  return {codecVersion, mode, 0, &CountingAllocator::allocate, &CountingAllocator::release};
}

}  // namespace nubra::test
