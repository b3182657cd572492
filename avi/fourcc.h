#pragma once
// FourCCs and the ids of stream data chunks.
//
// A FourCC is four characters in one 32-bit value, the first character in the least significant byte, so that
// writing the value little-endian puts the characters into the file in reading order.

#include <cstdint>

constexpr uint32_t fourccFromChars(const char* chars) {
  return uint32_t(uint8_t(chars[0])) | uint32_t(uint8_t(chars[1])) << 8 | uint32_t(uint8_t(chars[2])) << 16 |
         uint32_t(uint8_t(chars[3])) << 24;
}
// Writes the four characters and a terminating zero byte (5 bytes).
void fourccToString(uint32_t value, char* out);
// 1 when the characters match pairwise, an ASCII letter matching its other case; else 0.
int fourccEqual(uint32_t a, uint32_t b);

// Kinds of stream data chunk; the reader hands out the same numbers as track types.
enum : int {
  kChunkKindUnknown = 0,
  kChunkKindAudio = 1,           // "wb"
  kChunkKindUncompressed = 2,    // "db"
  kChunkKindVideo = 3,           // "dc"
  kChunkKindDd = 4,              // "dd"
  kChunkKindTextSubtitle = 5,    // "st"
  kChunkKindBitmapSubtitle = 6,  // "sb"
  kChunkKindChapter = 7,         // "ch"
  kChunkKindStandardIndex = 8,   // "ix"
};

// "%02d" of the stream number followed by the kind's two letters, cut to four characters (03sb, 03ix); with
// swapped nonzero the two halves are exchanged (sb03, ix03). An unknown kind gives 0.
uint32_t makeChunkId(int stream, int kind, int swapped);
// The stream number of a chunk id: the digits after "ix", else the two leading digits; with acceptSwapped
// nonzero an id whose halves are exchanged is read as well. -1 when there are no such digits.
int chunkStreamNumber(uint32_t id, int acceptSwapped);
// The kind (0 to 8) of a chunk id by its last two characters ("ix" also in front); with acceptSwapped nonzero an
// id whose halves are exchanged is read as well. "d" followed by anything but b, c or d is 0 at once.
int chunkKind(uint32_t id, int acceptSwapped);
