/*
 * All writes end in put, which appends bit by bit; bitCount_ alone decides where the next bit
 * lands.
 */
#include "tests/decoder/support/bit_writer.h"

namespace nubra::test {

void BitWriter::put(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    // The fresh byte is zero, so only 1 bits need storing; at bitCount_ 10 the mask is 0x80 >> 2 =
    // 0x20.
    if (bitCount_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
    ++bitCount_;
  }
}

void BitWriter::startCode(uint8_t code) {
  alignZero();
  put(0x000001, 24);
  put(code, 8);
}

void BitWriter::stuffing() {
  putBit(0);
  while (!aligned()) putBit(1);
}

void BitWriter::alignZero() {
  while (!aligned()) putBit(0);
}

void BitWriter::bytes(const std::vector<uint8_t>& data) {
  for (uint8_t b : data) put(b, 8);
}

std::vector<uint8_t> BitWriter::data() const { return bytes_; }

}  // namespace nubra::test
