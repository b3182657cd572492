#pragma once
// Builds menu chunk bytes by hand, independently of the codec, so that tests can state exact layouts and craft
// malformed records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chunk_test {

using Bytes = std::vector<uint8_t>;

class Fields {
 public:
  Fields& u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  Fields& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
  Fields& u64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  // A u32 byte length, then UTF-16LE units.
  Fields& text(std::u16string_view value) {
    u32(static_cast<uint32_t>(value.size() * 2));
    for (char16_t unit : value) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return *this;
  }
  Fields& raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // Exactly four bytes of a track code: the characters, zero-filled.
  Fields& code4(std::string_view code) {
    for (size_t i = 0; i < 4; ++i) bytes.push_back(i < code.size() ? static_cast<uint8_t>(code[i]) : 0);
    return *this;
  }

  Bytes bytes;
};

// A record whose size field is given outright.
inline Bytes recordWithSize(std::string_view fourcc, uint32_t size, const Bytes& body) {
  Fields header;
  for (char c : fourcc) header.bytes.push_back(static_cast<uint8_t>(c));
  header.u32(size);
  return header.raw(body).bytes;
}

// A well-formed record: the size counts the fields and the child records.
inline Bytes record(std::string_view fourcc, const Fields& fields, const std::vector<Bytes>& children = {}) {
  Bytes body = fields.bytes;
  for (const Bytes& child : children) body.insert(body.end(), child.begin(), child.end());
  return recordWithSize(fourcc, static_cast<uint32_t>(body.size()), body);
}

}  // namespace chunk_test
