#pragma once
// MPEG-4 start codes inside a video chunk: the VOP pattern of a chunk and the search for one start code.

#include <cstdint>

namespace vettle {

inline constexpr uint8_t kVopStartCode = 0xB6;
inline constexpr uint8_t kVolStartCode = 0x20;

// Chunk VOP patterns.
enum : int32_t {
  kPatternI = 0,
  kPatternP = 1,
  kPatternB = 2,
  kPatternS = 3,
  kPatternPackedPB = 4,  // a P-VOP followed by a B-VOP
  kPatternNotCoded = 5,  // assigned after decoding: the VOP was not coded
  kPatternOther = 6,     // no VOP, more than two, or another pair
};

// The offset of the first 00 00 01 `code` in the chunk, or -1.
int64_t findStartCode(const uint8_t* data, uint32_t size, uint8_t code);

// One VOP start code: its coding type (the top two bits of the byte after the code; a code at the very end of
// the chunk has no type and makes the pattern kPatternOther). Two: kPatternPackedPB for P then B, else
// kPatternOther. None or more than two: kPatternOther.
int32_t scanVopTypes(const uint8_t* data, uint32_t size);

}  // namespace vettle
