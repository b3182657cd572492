// Test-only bit writer: builds bitstreams most significant bit first, for streams that no fixture holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nubra::test {

class BitWriter {
 public:
  // Appends the low n bits of value (n 0..32).
  void put(uint32_t value, int n);
  void putBit(int bit) { put(uint32_t(bit & 1), 1); }
  // A signed value in n bits (two's complement).
  void putSigned(int32_t value, int n) { put(uint32_t(value), n); }
  void putMarker() { putBit(1); }
  // A code written as its text of '0' and '1' characters, as code tables print them.
  void putCode(std::string_view code) {
    for (char c : code) putBit(c == '1');
  }
  // A 32-bit start code 00 00 01 xx (after byte alignment with zero bits when needed).
  void startCode(uint8_t code);
  // next_start_code stuffing: a '0' and then '1' bits up to the byte boundary (a whole 0x7F byte when aligned).
  void stuffing();
  // Zero bits up to the byte boundary.
  void alignZero();
  void bytes(const std::vector<uint8_t>& data);
  bool aligned() const { return bitCount_ % 8 == 0; }
  int64_t bitCount() const { return bitCount_; }
  // The bytes written so far; a partial last byte is padded with zero bits.
  std::vector<uint8_t> data() const;

 private:
  std::vector<uint8_t> bytes_;
  int64_t bitCount_ = 0;
};

}  // namespace nubra::test
