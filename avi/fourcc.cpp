/*
 * Builds stream chunk ids and takes them apart again, with their two halves in either order.
 * makeChunkId joins number and suffix. chunkStreamNumber and chunkKind first read an id as it
 * stands, and retry with its halves exchanged only if that was undecided and the caller allows it.
 */
#include "avi/fourcc.h"

#include <cstdio>

namespace {

// The two-letter suffixes by kind; index 0 is unused.
constexpr const char* kKindSuffixes[] = {nullptr, "wb", "db", "dc", "dd", "st", "sb", "ch", "ix"};
constexpr int kKindCount = sizeof kKindSuffixes / sizeof kKindSuffixes[0];

char characterAt(uint32_t id, int index) { return static_cast<char>((id >> (8 * index)) & 0xFF); }

uint32_t swapHalves(uint32_t id) { return id >> 16 | id << 16; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int streamNumberOnce(uint32_t id) {
  const char c0 = characterAt(id, 0), c1 = characterAt(id, 1), c2 = characterAt(id, 2), c3 = characterAt(id, 3);
  // The digits after "ix" count without any swap, so ix03 gives 3 even when acceptSwapped is zero.
  if (c0 == 'i' && c1 == 'x' && isDigit(c2) && isDigit(c3)) return (c2 - '0') * 10 + (c3 - '0');
  if (isDigit(c0) && isDigit(c1)) return (c0 - '0') * 10 + (c1 - '0');
  return -1;
}

// The kind by the last two characters, then by a leading "ix"; -1 when "d" is followed by an unknown letter,
// which ends the search without trying the swapped form.
int kindOnce(uint32_t id) {
  const char c2 = characterAt(id, 2), c3 = characterAt(id, 3);
  for (int kind = 1; kind < kKindCount; ++kind) {
    if (c2 == kKindSuffixes[kind][0] && c3 == kKindSuffixes[kind][1]) return kind;
  }
  if (c2 == 'd') return -1;
  if (characterAt(id, 0) == 'i' && characterAt(id, 1) == 'x') return kChunkKindStandardIndex;
  return kChunkKindUnknown;
}

}  // namespace

void fourccToString(uint32_t value, char* out) {
  for (int i = 0; i < 4; ++i) out[i] = characterAt(value, i);
  out[4] = '\0';
}

int fourccEqual(uint32_t a, uint32_t b) {
  for (int i = 0; i < 4; ++i) {
    if (lowerAscii(characterAt(a, i)) != lowerAscii(characterAt(b, i))) return 0;
  }
  return 1;
}

uint32_t makeChunkId(int stream, int kind, int swapped) {
  // Also keeps index 0, a null pointer, away from the %s below.
  if (kind < 1 || kind >= kKindCount) return 0;
  char text[24];
  std::snprintf(text, sizeof text, "%02d%s", stream, kKindSuffixes[kind]);
  const uint32_t id = fourccFromChars(text);
  return swapped ? swapHalves(id) : id;
}

int chunkStreamNumber(uint32_t id, int acceptSwapped) {
  const int number = streamNumberOnce(id);
  // 0 is a valid stream number, so only a negative result leads to the swapped try: sb03 gives -1,
  // then 03sb gives 3.
  if (number >= 0 || !acceptSwapped) return number;
  return streamNumberOnce(swapHalves(id));
}

int chunkKind(uint32_t id, int acceptSwapped) {
  const int kind = kindOnce(id);
  // -1 is final, 0 is merely undecided: 03dx stops here, while sb03 gives 0 and is tried again as
  // 03sb, giving 6.
  if (kind < 0) return kChunkKindUnknown;
  if (kind > 0 || !acceptSwapped) return kind;
  const int swappedKind = kindOnce(swapHalves(id));
  return swappedKind > 0 ? swappedKind : kChunkKindUnknown;
}
