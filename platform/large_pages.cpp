#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

size_t largePagesSize(size_t bytes) { return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes; }

void* mapLargePages(size_t bytes) {
  const size_t size = largePagesSize(bytes);
  if (size == 0 || size > SIZE_MAX - kLargePageBytes) return nullptr;
  // One large page more than needed, so that an aligned run of them lies inside; the rest is given back.
  void* raw = mmap(nullptr, size + kLargePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + size + kLargePageBytes;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* memory = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(memory, size, MADV_HUGEPAGE);  // advice only: without large pages the mapping works all the same
#endif
  return memory;
}

void unmapLargePages(void* memory, size_t bytes) {
  if (memory) munmap(memory, largePagesSize(bytes));
}

}  // namespace platform
