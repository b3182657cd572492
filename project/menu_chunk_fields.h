#pragma once
// The field encodings of the menu chunk: little-endian integers, length-prefixed UTF-16LE texts, four-byte track
// codes and times in milliseconds, and the bounded reader and growing writer that the chunk codec uses for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ByteBuffer;

namespace menu_chunk {

void putU16LE(uint8_t* bytes, uint16_t value);
void putU32LE(uint8_t* bytes, uint32_t value);
void putU64LE(uint8_t* bytes, uint64_t value);
uint16_t getU16LE(const uint8_t* bytes);
uint32_t getU32LE(const uint8_t* bytes);
uint64_t getU64LE(const uint8_t* bytes);

// A track id as the chunk stores it: the low byte of each of its first four code units, zero-filled from the
// first zero byte on (which ends the id for the reader).
using Code4 = std::array<uint8_t, 4>;
Code4 code4FromText(std::u16string_view trackID);
// The bytes up to the first zero byte, one code unit per byte, each byte sign-extended to 16 bits.
std::u16string textFromCode4(const Code4& code);
// Video and bitmap-subtitle tracks ("dc" or "sb" in the third and fourth bytes) are cut by frames, every other
// track by times. The reader decides from the id it read, so that its decision is the writer's for that id.
bool carriesFrames(const Code4& code);

// Seconds to the chunk's signed 32-bit milliseconds: the product with 1000 truncated toward zero, keeping its low
// 32 bits. NaN, and products beyond the 64-bit range (infinities included), have no such value and give 0.
int32_t secondsToMilliseconds(double seconds);
// The inverse: the milliseconds times 0.001, moved by one step of the double's precision where that product
// would otherwise truncate back to a different count, so that a time read from a chunk writes back unchanged.
double millisecondsToSeconds(int32_t milliseconds);

// Appends fields to a buffer, growing its block geometrically (the buffer itself grows exactly).
class FieldWriter {
 public:
  explicit FieldWriter(ByteBuffer& buffer) : buffer_(buffer) {}

  void fourcc(const std::array<char, 4>& code);
  void u32(uint32_t value);
  void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
  void u64(uint64_t value);
  // A u32 byte length, then the text as UTF-16LE without a terminator.
  void text(std::u16string_view value);
  void code4(const Code4& code);
  void milliseconds(double seconds) { i32(secondsToMilliseconds(seconds)); }

  uint32_t size() const;
  // Overwrites 4 bytes already written.
  void patchU32(uint32_t at, uint32_t value);

 private:
  uint8_t* extend(uint32_t count);

  ByteBuffer& buffer_;
};

// Reads the fields of one record. Every read is checked against the end of the record: a field that does not fit
// throws a MenuException naming the record's FourCC.
class FieldReader {
 public:
  FieldReader(const uint8_t* fields, size_t length, std::u16string_view fourcc)
      : fields_(fields), length_(length), fourccText_(fourcc) {}

  uint32_t u32();
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64();
  // The whole byte length must lie within the record; an odd one leaves its last byte unread, and the next
  // field starts on it.
  std::u16string text();
  Code4 code4();
  double milliseconds() { return millisecondsToSeconds(i32()); }

  // Bytes read so far.
  size_t consumed() const { return cursor_; }

 private:
  // Throws unless `count` more bytes lie within the record.
  void need(size_t count) const;
  const uint8_t* take(size_t count);

  const uint8_t* fields_;
  size_t length_;
  size_t cursor_ = 0;
  std::u16string_view fourccText_;
};

}  // namespace menu_chunk
