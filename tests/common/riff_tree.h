#pragma once
// The tests' own RIFF reader, written from the RIFF layout alone so that files are checked independently of the
// library that wrote them: a whole file read into a tree of lists and chunks, or the flat list of the chunks
// between two positions of a file's bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avitest {

struct RiffNode {
  std::string id;                  // "RIFF", "LIST" or a chunk id
  std::string type;                // the form or list type; empty for a chunk
  std::vector<uint8_t> data;       // a chunk's bytes
  std::vector<RiffNode> children;  // a list's contents

  // The first child with this chunk id or list type, or null.
  const RiffNode* find(const std::string& idOrType) const;
  std::vector<const RiffNode*> all(const std::string& idOrType) const;
  uint32_t u32(size_t offset) const;
  uint16_t u16(size_t offset) const;
  std::string text(size_t offset, size_t length) const;
};

// The top-level list; none when the file cannot be read, sizes do not add up or bytes are left over.
std::optional<RiffNode> readRiffFile(const std::string& path);

// One chunk of a flat walk, where it lies and its header.
struct RiffChunkAt {
  std::string id;    // "RIFF", "LIST", "idx1", ...
  std::string type;  // the form or list type; empty for a chunk
  uint64_t position = 0;
  uint32_t size = 0;
};

// The chunks that follow one another from `from` up to `end` of the bytes (sizes rounded up to even), without
// going into lists; a last chunk whose data run past `end` is listed all the same.
std::vector<RiffChunkAt> riffChunksBetween(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t end);

}  // namespace avitest
