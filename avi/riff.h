#pragma once
// RIFF building blocks shared by every reader and writer of AVI bytes: FourCC tests on raw bytes, the walk over
// the children of a list held in memory, and chunk headers read from a file at a position.

#include "avi/fourcc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace avi {

// A FourCC from its four characters, the first in the lowest byte.
constexpr uint32_t fourcc(std::string_view text) { return fourccFromChars(text.data()); }

// The four bytes are exactly the characters.
inline bool hasFourcc(const uint8_t* p, std::string_view text) { return std::memcmp(p, text.data(), 4) == 0; }
// The four bytes are the characters, ASCII letters in either case.
bool sameLetters(const uint8_t* p, const char* text);

// The id of stream `number`'s data chunks with the two kind letters: two digits (the number modulo 100), then the
// letters ("01wb").
uint32_t streamChunkId(size_t number, const char suffix[2]);

// What the two letters of a data chunk id say: video ("dc", or "db" for uncompressed frames), audio ("wb") or
// bitmap subtitle ("sb").
enum class DataChunkKind { None, Video, Audio, Subtitle };
DataChunkKind dataChunkKind(char first, char second);

// Splits a data chunk id into its stream number and its letters: "01wb", or the swapped form "wb01" that some
// writers use. False when neither half is two digits (the first half is tried first).
bool splitStreamChunkId(const uint8_t* id, int& streamNumber, std::array<char, 2>& letters);

// One child of a list held in memory.
struct SpanChunk {
  size_t position = 0;          // of the child's id, from the start of the span
  const uint8_t* id = nullptr;  // its four id bytes
  uint32_t size = 0;            // its size field
  const uint8_t* body = nullptr;
  size_t available = 0;  // the bytes of its data that the span holds: the size, or less at the span's end
};

// Walks the children of a list's data held in memory, in order, stepping over each child's size rounded up to
// even. A child whose header does not fit ends the walk; one whose data run past the span is handed out with
// what the span holds.
class SpanChunkWalker {
 public:
  SpanChunkWalker(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool next(SpanChunk& chunk);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// Up to 12 bytes at `position` of the file (a chunk's id and size, or a list's id, size and type): the number of
// bytes read, fewer at the end of the file, negative on an error.
int64_t readChunkHeaderAt(int fd, uint64_t position, uint8_t header[12]);

// The position behind the list type of the first LIST of type `listType` at or after `start` in the file open on
// `fd`, where that list's data begin. The walk goes into RIFF forms and into lists whose type begins with "AVI",
// and steps over everything else (sizes rounded up to even). -1 when there is no such list or the chunks on the
// way do not hold together (a list smaller than its type, a header cut off by the end of the file).
int64_t findListData(int fd, uint64_t start, std::string_view listType);

// The position where the next sibling of a chunk begins: past its header, its data and the pad byte of an odd
// size.
constexpr uint64_t nextChunkPosition(uint64_t position, uint32_t size) {
  return position + 8 + uint64_t{size} + (size & 1);
}

}  // namespace avi
