#pragma once
// Little-endian values and FourCCs as AVI files store them.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace joindle {

inline uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readLe32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t readLe64(const uint8_t* p) { return uint64_t{readLe32(p)} | (uint64_t{readLe32(p + 4)} << 32); }

inline void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putLe64(uint8_t* p, uint64_t v) {
  putLe32(p, static_cast<uint32_t>(v));
  putLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A FourCC from its four characters, the first in the lowest byte.
constexpr uint32_t fourcc(std::string_view text) {
  return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
         (uint32_t(uint8_t(text[3])) << 24);
}

inline bool hasFourcc(const uint8_t* p, std::string_view text) { return std::memcmp(p, text.data(), 4) == 0; }

}  // namespace joindle
