#include "decoder/su_alloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/large_pages.h"

namespace nubra {

namespace {
constexpr size_t kSlack = 80;
constexpr uint8_t kMark = 0x5C;
constexpr uint8_t kGuard[4] = {0x84, 0x82, 0x39, 0x32};
// Blocks of this size and up (picture blocks from about 720 x 576 on) lie in large pages of their own, marked so
// in the byte before the mark.
constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kLargeBlockLimit = size_t(1) << 31;
constexpr uint8_t kInLargePages = 1;

// Lays the head and the guard around a block `offset` bytes into its raw memory.
uint8_t* frame(uint8_t* raw, size_t offset, size_t size, uint8_t placement) {
  uint8_t* block = raw + offset;
  const uint32_t size32 = uint32_t(size);
  std::memcpy(block - 8, &size32, 4);
  block[-3] = placement;
  block[-2] = kMark;
  block[-1] = uint8_t(offset);
  std::memcpy(block + size, kGuard, 4);
  return block;
}
}  // namespace

void* SU_malloc(size_t size) {
  if (size > SIZE_MAX - kSlack) {
    std::printf("SU_malloc: error allocing %d\n", int(size));
    return nullptr;
  }
  if (size >= kLargeBlock && size < kLargeBlockLimit) {
    // The mapping is aligned to a large page: the block starts 64 bytes in.
    if (auto* raw = static_cast<uint8_t*>(platform::mapLargePages(size + kSlack))) {
      return frame(raw, 64, size, kInLargePages);
    }
  }
  auto* raw = static_cast<uint8_t*>(std::malloc(size + kSlack));
  if (!raw) {
    std::printf("SU_malloc: error allocing %d\n", int(size));
    return nullptr;
  }
  // The first multiple of 64 at least 8 bytes in: offset 8..71, leaving room for the size word and the mark.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + 8 + 63) & ~uintptr_t(63);
  return frame(raw, aligned - start, size, 0);
}

void SU_free(void* block) {
  if (!block) return;
  auto* bytes = static_cast<uint8_t*>(block);
  bytes[-2] = 0;
  uint8_t* raw = bytes - bytes[-1];
  if (bytes[-3] == kInLargePages) {
    uint32_t size;
    std::memcpy(&size, bytes - 8, 4);
    platform::unmapLargePages(raw, size + kSlack);
  } else {
    std::free(raw);
  }
}

}  // namespace nubra
