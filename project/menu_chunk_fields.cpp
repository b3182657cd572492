#include "project/menu_chunk_fields.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "support/byte_buffer.h"
#include "support/exceptions.h"

namespace menu_chunk {

void putU16LE(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

void putU32LE(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void putU64LE(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getU16LE(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

uint32_t getU32LE(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uint64_t getU64LE(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

Code4 code4FromText(std::u16string_view trackID) {
  Code4 code{};
  for (size_t i = 0; i < code.size() && i < trackID.size(); ++i) {
    code[i] = static_cast<uint8_t>(trackID[i]);
    if (code[i] == 0) break;  // the reader stops at the first zero byte; nothing after it could come back
  }
  return code;
}

std::u16string textFromCode4(const Code4& code) {
  std::u16string text;
  for (uint8_t byte : code) {
    if (byte == 0) break;
    text.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(byte))));
  }
  return text;
}

bool carriesFrames(const Code4& code) {
  return (code[2] == 'd' && code[3] == 'c') || (code[2] == 's' && code[3] == 'b');
}

namespace {

// The milliseconds as the chunk writer computes them, before the cut to 32 bits.
std::optional<int64_t> truncatedMilliseconds(double seconds) {
  const double product = seconds * 1000.0;
  // -2^63 is representable and in range; 2^63 is the first value beyond it. NaN fails both comparisons.
  if (!(product >= -9223372036854775808.0 && product < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(product);
}

}  // namespace

int32_t secondsToMilliseconds(double seconds) {
  const std::optional<int64_t> ms = truncatedMilliseconds(seconds);
  return ms ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*ms))) : 0;
}

double millisecondsToSeconds(int32_t milliseconds) {
  double seconds = static_cast<double>(milliseconds) * 0.001;
  // 4007 * 0.001 is just below 4.007, and 4.007 * 1000 would then truncate to 4006. One step away from zero
  // always restores the count; the loop bound only guards the arithmetic.
  const double away = milliseconds < 0 ? -HUGE_VAL : HUGE_VAL;
  for (int step = 0; step < 4 && secondsToMilliseconds(seconds) != milliseconds; ++step)
    seconds = std::nextafter(seconds, away);
  return seconds;
}

void FieldWriter::fourcc(const std::array<char, 4>& code) {
  uint8_t* at = extend(4);
  for (size_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(code[i]);
}

void FieldWriter::u32(uint32_t value) { putU32LE(extend(4), value); }

void FieldWriter::u64(uint64_t value) { putU64LE(extend(8), value); }

void FieldWriter::text(std::u16string_view value) {
  if (value.size() > UINT32_MAX / 2) throw std::bad_alloc();
  const auto byteLength = static_cast<uint32_t>(value.size() * 2);
  u32(byteLength);
  uint8_t* at = extend(byteLength);
  for (char16_t unit : value) {
    putU16LE(at, unit);
    at += 2;
  }
}

void FieldWriter::code4(const Code4& code) { std::copy(code.begin(), code.end(), extend(4)); }

uint32_t FieldWriter::size() const { return buffer_.getSize(); }

void FieldWriter::patchU32(uint32_t at, uint32_t value) { putU32LE(buffer_.getData() + at, value); }

uint8_t* FieldWriter::extend(uint32_t count) {
  const uint32_t at = buffer_.getSize();
  if (count > UINT32_MAX - at) throw std::bad_alloc();
  const uint32_t needed = at + count;
  if (needed > buffer_.getCapacity()) {
    const uint64_t doubled = static_cast<uint64_t>(buffer_.getCapacity()) * 2;
    const auto grown = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(needed, doubled), UINT32_MAX));
    // Grown through setSize, which leaves the buffer as it was when the block cannot grow; reallocate would drop
    // the bytes already written, and the chunk writer promises a failed write leaves them alone.
    buffer_.setSize(grown);
  }
  buffer_.setSize(needed);
  return buffer_.getData() + at;
}

void FieldReader::need(size_t count) const {
  if (count > length_ - cursor_)
    throw MenuException(u"MenuChunkUtility::parseChunk field past the end of the chunk, chunk fourcc : " +
                        std::u16string(fourccText_) + u"\n");
}

const uint8_t* FieldReader::take(size_t count) {
  need(count);
  const uint8_t* at = fields_ + cursor_;
  cursor_ += count;
  return at;
}

uint32_t FieldReader::u32() { return getU32LE(take(4)); }

uint64_t FieldReader::u64() { return getU64LE(take(8)); }

std::u16string FieldReader::text() {
  const uint32_t byteLength = u32();
  need(byteLength);
  const size_t units = byteLength / 2;
  const uint8_t* at = take(units * 2);
  std::u16string value(units, u'\0');
  for (size_t i = 0; i < units; ++i) value[i] = static_cast<char16_t>(getU16LE(at + 2 * i));
  return value;
}

Code4 FieldReader::code4() {
  const uint8_t* at = take(4);
  return {at[0], at[1], at[2], at[3]};
}

}  // namespace menu_chunk
