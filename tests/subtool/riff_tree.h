#pragma once
// Reads a RIFF file into a tree of lists and chunks, written from the RIFF layout alone so that the subtitle
// tool's output is checked independently of the library that wrote it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace subtooltest {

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

// The top-level list; none when sizes do not add up or bytes are left over.
std::optional<RiffNode> readRiffFile(const std::string& path);

}  // namespace subtooltest
