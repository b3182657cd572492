#pragma once
// Little-endian values in memory, as the files we read and write store them (AVI, BMP, Quib). Header-only, so
// that every layer can use them without linking anything.

#include <cstdint>

constexpr uint32_t getLe32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
constexpr uint16_t getLe16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
constexpr uint64_t getLe64(const uint8_t* bytes) {
  return uint64_t{getLe32(bytes)} | uint64_t{getLe32(bytes + 4)} << 32;
}
inline void putLe64(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void putLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void putLe16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}
