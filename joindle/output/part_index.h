#pragma once
// The index entries of the chunks of one RIFF part, kept until the part ends and its indexes are written. A part
// may hold millions of small chunks: past a fixed number the entries go on to an unnamed temporary file, so that
// memory stays bounded whatever the number of chunks.

#include "platform/file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace joindle {

struct PartEntry {
  uint32_t id;          // the chunk id
  uint32_t moviOffset;  // of the chunk's header, from the "movi" FourCC of its part
  uint32_t size;
  uint16_t stream;
  uint16_t keyFrame;
};

class PartIndex {
 public:
  explicit PartIndex(size_t entriesInMemory = 1 << 18);

  // Throws JoindleError when a spilled entry cannot be written.
  void add(const PartEntry& entry);
  uint64_t size() const { return spilled_ + memory_.size(); }
  bool empty() const { return size() == 0; }
  // Every entry in the order added. Throws JoindleError when spilled entries cannot be read back.
  void forEach(const std::function<void(const PartEntry&)>& visit) const;
  void clear();

 private:
  void spill();

  size_t capacity_;
  std::vector<PartEntry> memory_;
  platform::UniqueFd spillFile_;
  uint64_t spilled_ = 0;
};

}  // namespace joindle
