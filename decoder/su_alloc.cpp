#include "decoder/su_alloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nubra {

namespace {
constexpr size_t kSlack = 80;
constexpr uint8_t kMark = 0x5C;
constexpr uint8_t kGuard[4] = {0x84, 0x82, 0x39, 0x32};
}  // namespace

void* SU_malloc(size_t size) {
  if (size > SIZE_MAX - kSlack) {
    std::printf("SU_malloc: error allocing %d\n", int(size));
    return nullptr;
  }
  auto* raw = static_cast<uint8_t*>(std::malloc(size + kSlack));
  if (!raw) {
    std::printf("SU_malloc: error allocing %d\n", int(size));
    return nullptr;
  }
  // The first multiple of 64 at least 8 bytes in: offset 8..71, leaving room for the size word and the mark.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + 8 + 63) & ~uintptr_t(63);
  const size_t offset = aligned - start;
  uint8_t* block = raw + offset;
  const uint32_t size32 = uint32_t(size);
  std::memcpy(block - 8, &size32, 4);
  block[-2] = kMark;
  block[-1] = uint8_t(offset);
  std::memcpy(block + size, kGuard, 4);
  return block;
}

void SU_free(void* block) {
  if (!block) return;
  auto* bytes = static_cast<uint8_t*>(block);
  bytes[-2] = 0;
  std::free(bytes - bytes[-1]);
}

}  // namespace nubra
