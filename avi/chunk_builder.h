#pragma once
// Builds RIFF chunks and lists in memory, field by field in little-endian order; list and chunk sizes are filled
// in when they are closed. Used for everything a writer lays down in one piece: header lists, stream formats and
// index chunks.

#include "platform/byte_order.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace avi {

class ChunkBuilder {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v) {
    uint8_t b[2];
    putLe16(b, v);
    raw(b, sizeof b);
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    putLe32(b, v);
    raw(b, sizeof b);
  }
  void u64(uint64_t v) {
    uint8_t b[8];
    putLe64(b, v);
    raw(b, sizeof b);
  }
  void tag(std::string_view fourChars) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    std::memcpy(bytes_.data() + at, fourChars.data(), 4);
  }
  void raw(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }
  void raw(const std::vector<uint8_t>& data) { raw(data.data(), data.size()); }
  void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  // "LIST", a size to be filled in, the list type. Returns the mark for closeChunk.
  size_t openList(std::string_view type) {
    const size_t mark = openChunk("LIST");
    tag(type);
    return mark;
  }
  // The id and a size to be filled in.
  size_t openChunk(std::string_view id) {
    tag(id);
    const size_t mark = bytes_.size();
    u32(0);
    return mark;
  }
  // Fills in the size and adds the pad byte that keeps the next chunk on an even position.
  void closeChunk(size_t mark) {
    const size_t size = bytes_.size() - mark - 4;
    putLe32(bytes_.data() + mark, static_cast<uint32_t>(size));
    if (size % 2 != 0) bytes_.push_back(0);
  }

  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace avi
