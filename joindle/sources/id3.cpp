#include "joindle/sources/id3.h"

namespace joindle {

uint64_t id3v2TagSize(const uint8_t* header) {
  if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
  // Version bytes are never 0xFF; the size is four 7-bit bytes ("synchsafe").
  if (header[3] == 0xFF || header[4] == 0xFF) return 0;
  uint64_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (header[i] & 0x80) return 0;
    body = (body << 7) | header[i];
  }
  const bool footer = (header[5] & 0x10) != 0;
  return kId3v2HeaderBytes + body + (footer ? kId3v2HeaderBytes : 0);
}

bool isId3v1Tag(const uint8_t* lastBytes) { return lastBytes[0] == 'T' && lastBytes[1] == 'A' && lastBytes[2] == 'G'; }

}  // namespace joindle
