#include "checker/start_codes.h"

#include <cstring>

namespace vettle {
namespace {

// The offset of the next 00 00 01 prefix at or after `from`, or -1. Its fourth byte may lie beyond the chunk.
int64_t nextPrefix(const uint8_t* data, uint32_t size, uint32_t from) {
  uint32_t at = from + 2;  // where the 01 of a prefix starting at `from` would be
  while (at < size) {
    const void* hit = std::memchr(data + at, 0x01, size - at);
    if (!hit) return -1;
    const auto one = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[one - 1] == 0 && data[one - 2] == 0) return one - 2;
    at = one + 1;
  }
  return -1;
}

}  // namespace

int64_t findStartCode(const uint8_t* data, uint32_t size, uint8_t code) {
  for (int64_t at = nextPrefix(data, size, 0); at >= 0; at = nextPrefix(data, size, static_cast<uint32_t>(at) + 1)) {
    if (at + 3 < size && data[at + 3] == code) return at;
  }
  return -1;
}

int32_t scanVopTypes(const uint8_t* data, uint32_t size) {
  int count = 0;
  int32_t types[2] = {-1, -1};
  for (int64_t at = nextPrefix(data, size, 0); at >= 0; at = nextPrefix(data, size, static_cast<uint32_t>(at) + 1)) {
    if (at + 3 >= size || data[at + 3] != kVopStartCode) continue;
    if (count < 2) types[count] = at + 4 < size ? data[at + 4] >> 6 : -1;
    ++count;
  }
  if (count == 1 && types[0] >= 0) return types[0];
  if (count == 2 && types[0] == kPatternP && types[1] == kPatternB) return kPatternPackedPB;
  return kPatternOther;
}

}  // namespace vettle
