/*
 * Converts between UTF-16 units and UTF-8 bytes, one code point at a time. encodeUtf8 and
 * decodeUtf8 do the work in buffers the caller provides; they return the count written, or -1 at
 * the first input they refuse or when the room runs out. The other buffer functions forward to
 * them, one by way of a scratch buffer. The string functions size their output for the longest
 * possible result and then cut it to the returned count.
 */
#include "utf8.h"

#include <limits>
#include <vector>

namespace {

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Counts never exceed what an int32 result can report.
uint32_t usableCapacity(uint32_t capacity) {
  constexpr uint32_t maxResult = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  return capacity > maxResult ? maxResult : capacity;
}

}  // namespace

int32_t encodeUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark) {
  const uint32_t capacity = usableCapacity(byteCapacity);
  uint32_t written = 0;
  if (withMark) {
    // The mark is written whole or not at all.
    if (capacity < 3) return -1;
    for (uint8_t b : kUtf8ByteOrderMark) bytes[written++] = b;
  }
  for (uint32_t i = 0; i < unitCount; ++i) {
    uint32_t cp = units[i];
    if (isHighSurrogate(cp)) {
      // A high surrogate must be followed at once by a low one; at the end of the input or before
      // another unit the call fails.
      if (i + 1 >= unitCount || !isLowSurrogate(units[i + 1])) return -1;
      // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // increment consumes the second unit, so the loop does not see it again.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    uint8_t sequence[4];
    uint32_t length;
    if (cp < 0x80) {
      sequence[0] = static_cast<uint8_t>(cp);
      length = 1;
    } else if (cp < 0x800) {
      sequence[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
      sequence[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      length = 2;
    } else if (cp < 0x10000) {
      sequence[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
      sequence[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      sequence[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      length = 3;
    } else {
      // For 0x1F600 the four bytes are F0 9F 98 80.
      sequence[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
      sequence[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      sequence[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      sequence[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      length = 4;
    }
    // Bytes that fit are written before the failure, as the output so far is the caller's to inspect.
    for (uint32_t k = 0; k < length; ++k) {
      if (written == capacity) return -1;
      bytes[written++] = sequence[k];
    }
  }
  return static_cast<int32_t>(written);
}

int32_t utf16ToUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark) {
  return encodeUtf8(units, unitCount, bytes, byteCapacity, withMark);
}

int32_t wstringToUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark) {
  return encodeUtf8(units, unitCount, bytes, byteCapacity, withMark);
}

int32_t decodeUtf8(const uint8_t* bytes, uint32_t byteCount, char16_t* units, uint32_t unitCapacity, bool* hadMark) {
  const uint32_t capacity = usableCapacity(unitCapacity);
  uint32_t i = 0;
  const bool mark = byteCount >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  // Set before decoding starts, so the caller learns of the mark even when the call then fails.
  // The mark itself is not part of the output.
  if (hadMark) *hadMark = mark;
  if (mark) i = 3;
  uint32_t written = 0;
  while (i < byteCount) {
    const uint8_t lead = bytes[i++];
    uint32_t cp;
    int continuation;
    if (lead < 0x80) {
      cp = lead;
      continuation = 0;
    } else if (lead < 0xC0) {
      // 0x80 to 0xBF are continuation bytes and cannot start a sequence.
      return -1;
    } else if (lead < 0xE0) {
      cp = lead & 0x1F;
      continuation = 1;
    } else if (lead < 0xF0) {
      cp = lead & 0x0F;
      continuation = 2;
    } else if (lead < 0xF8) {
      cp = lead & 0x07;
      continuation = 3;
    } else {
      return -1;
    }
    for (int k = 0; k < continuation; ++k) {
      // Fails when the input ends inside a sequence or the next byte is not of the form 10xxxxxx.
      if (i >= byteCount || (bytes[i] & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (bytes[i++] & 0x3F);
    }
    if (cp >= 0x10000) {
      // A pair is written whole or not at all. `written` never passes `capacity`, so the
      // subtraction cannot wrap.
      if (cp >= 0x110000 || capacity - written < 2) return -1;
      // 0x1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      units[written++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[written++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (written == capacity) return -1;
      units[written++] = static_cast<char16_t>(cp);
    }
  }
  return static_cast<int32_t>(written);
}

int32_t decodeUtf8ToBuffer(const uint8_t* bytes, uint32_t byteCount, char16_t* units, uint32_t unitCapacity,
                           bool* hadMark) {
  // Decoding into scratch leaves `units` untouched on failure, where decodeUtf8 alone would leave
  // partial output. It allocates the full capacity even for short input.
  std::vector<char16_t> scratch(unitCapacity);
  const int32_t result = decodeUtf8(bytes, byteCount, scratch.data(), unitCapacity, hadMark);
  if (result > 0) std::copy(scratch.begin(), scratch.begin() + result, units);
  return result;
}

std::optional<std::string> encodeUtf8String(std::u16string_view wide) {
  // One unit needs at most three bytes, and a surrogate pair takes four for two units, so three
  // per unit is enough. The limit keeps that product within int32_t, so the casts below lose
  // nothing.
  if (wide.size() > std::numeric_limits<int32_t>::max() / 3) return std::nullopt;
  std::string out(wide.size() * 3, '\0');
  const int32_t n = encodeUtf8(wide.data(), static_cast<uint32_t>(wide.size()), reinterpret_cast<uint8_t*>(out.data()),
                               static_cast<uint32_t>(out.size()), false);
  if (n < 0) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::u16string> decodeUtf8String(std::string_view utf8) {
  if (utf8.size() > std::numeric_limits<int32_t>::max()) return std::nullopt;
  // No sequence yields more units than it has bytes (four bytes give two), so the room cannot run
  // out and a failure comes from the bytes themselves. A leading mark is dropped without being
  // reported.
  std::u16string out(utf8.size(), u'\0');
  const int32_t n = decodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<uint32_t>(utf8.size()),
                               out.data(), static_cast<uint32_t>(out.size()), nullptr);
  if (n < 0) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}
