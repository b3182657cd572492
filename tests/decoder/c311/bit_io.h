// Test-only bit writer and a plain reader over its bytes (most significant bit first, zeros past the end), for
// crafting codec-311 bit strings and decoding them with the decoders under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nubra::c311::testing {

class BitWriter {
 public:
  void put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) putBit((value >> i) & 1u);
  }
  // A code word written as text, e.g. "0110".
  void put(const std::string& code) {
    for (char c : code) putBit(c == '1' ? 1u : 0u);
  }
  void putBit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80u >> (count_ % 8));
    ++count_;
  }
  size_t bitCount() const { return count_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

class PlainBitReader {
 public:
  explicit PlainBitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint32_t peek(unsigned bits) const {
    uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) value = (value << 1) | bitAt(position_ + i);
    return value;
  }
  void skip(unsigned bits) { position_ += bits; }
  uint32_t read(unsigned bits) {
    const uint32_t value = peek(bits);
    skip(bits);
    return value;
  }
  size_t position() const { return position_; }

 private:
  uint32_t bitAt(size_t index) const {
    if (index / 8 >= bytes_.size()) return 0;
    return (bytes_[index / 8] >> (7 - index % 8)) & 1u;
  }
  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
};

}  // namespace nubra::c311::testing
