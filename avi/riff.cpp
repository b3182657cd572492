/*
 * Builds and recognises chunk ids, and steps through RIFF chunks in two ways. SpanChunkWalker
 * moves over a buffer and hands out pointers into it, so the buffer must outlive the chunks.
 * findListData reads one header at a time from a file and goes down into containers without
 * keeping a stack.
 */
#include "avi/riff.h"

#include "platform/byte_order.h"
#include "platform/file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace avi {

bool sameLetters(const uint8_t* p, const char* text) {
  for (int i = 0; i < 4; ++i) {
    if (std::toupper(p[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

uint32_t streamChunkId(size_t number, const char suffix[2]) {
  char id[5];
  // The terminator written at id[2] is overwritten by the letters: stream 101 with "wb" gives
  // "01wb".
  std::snprintf(id, sizeof id, "%02u", static_cast<unsigned>(number % 100));
  id[2] = suffix[0];
  id[3] = suffix[1];
  return fourcc(std::string_view(id, 4));
}

DataChunkKind dataChunkKind(char a, char b) {
  if (a == 'd' && (b == 'c' || b == 'b')) return DataChunkKind::Video;
  if (a == 'w' && b == 'b') return DataChunkKind::Audio;
  if (a == 's' && b == 'b') return DataChunkKind::Subtitle;
  return DataChunkKind::None;
}

bool splitStreamChunkId(const uint8_t* id, int& streamNumber, std::array<char, 2>& letters) {
  const uint8_t* digits = id;
  const uint8_t* kind = id + 2;
  if (!isDigit(id[0]) || !isDigit(id[1])) {
    digits = id + 2;
    kind = id;
    if (!isDigit(digits[0]) || !isDigit(digits[1])) return false;
  }
  streamNumber = (digits[0] - '0') * 10 + (digits[1] - '0');
  letters = {static_cast<char>(kind[0]), static_cast<char>(kind[1])};
  return true;
}

bool SpanChunkWalker::next(SpanChunk& chunk) {
  // An oversized chunk leaves position_ past size_, where the subtraction alone would wrap.
  if (position_ > size_ || size_ - position_ < 8) return false;
  const uint8_t* header = data_ + position_;
  chunk.position = position_;
  chunk.id = header;
  chunk.size = getLe32(header + 4);
  chunk.body = header + 8;
  // In a 20-byte span, a first chunk of size 100 has 12 bytes available; position_ then becomes
  // 108 and the next call ends the walk.
  chunk.available = std::min<size_t>(chunk.size, size_ - position_ - 8);
  position_ += 8 + size_t{chunk.size} + (chunk.size & 1);
  return true;
}

int64_t readChunkHeaderAt(int fd, uint64_t position, uint8_t header[12]) {
  return platform::readFullyAt(fd, header, 12, static_cast<int64_t>(position));
}

int64_t findListData(int fd, uint64_t start, std::string_view listType) {
  uint64_t position = start;
  uint8_t header[12];
  for (;;) {
    const int64_t got = readChunkHeaderAt(fd, position, header);
    // Eight bytes are enough for a plain chunk at the file's end; the type is looked at only once
    // 12 were read.
    if (got < 8) return -1;
    const uint32_t size = getLe32(header + 4);
    const bool riff = hasFourcc(header, "RIFF");
    const bool list = hasFourcc(header, "LIST");
    if (!riff && !list) {
      position = nextChunkPosition(position, size);
      continue;
    }
    // A list holds at least its type; a smaller size would send the walk backwards.
    if (size < 4 || got < 12) return -1;
    if (list && hasFourcc(header + 8, listType)) return static_cast<int64_t>(position + 12);
    // A container's end is not tracked: the walk runs on from its last child to whatever follows.
    position = riff || std::memcmp(header + 8, "AVI", 3) == 0 ? position + 12 : nextChunkPosition(position, size);
  }
}

}  // namespace avi
