#include "joindle/sources/damaged_chunk.h"

#include "joindle/error.h"

namespace joindle {

namespace {

// The id as four characters; a byte that is no printable character shows as '?', so that a damaged id cannot
// disturb the message.
std::string idText(uint32_t id) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((id >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

}  // namespace

void requireChunkInsideFile(const std::string& path, uint64_t fileSize, uint32_t id, uint64_t dataPosition,
                            uint64_t size, const char* sizeSource) {
  if (dataPosition >= 8 && dataPosition <= fileSize && size <= fileSize - dataPosition) return;
  const uint64_t headerPosition = dataPosition >= 8 ? dataPosition - 8 : 0;
  const uint64_t held = dataPosition <= fileSize ? fileSize - dataPosition : 0;
  throw JoindleError("Damaged chunk " + idText(id) + " at position " + std::to_string(headerPosition) + " : " +
                     sizeSource + " gives " + std::to_string(size) + " bytes, the file holds " + std::to_string(held) +
                     " after the chunk's header : " + path);
}

}  // namespace joindle
