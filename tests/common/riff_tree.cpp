/*
 * Turns RIFF bytes back into something a test can query, by two routes. readRiffFile loads a file
 * and has parseNodes build a tree by recursion, strict about sizes; RiffNode's members then look
 * up children and read little-endian fields from a chunk's data. riffChunksBetween walks a single
 * level of bytes already in memory and keeps what it meets, even a chunk whose size is wrong.
 */
#include "tests/common/riff_tree.h"

#include <fstream>
#include <iterator>

namespace avitest {

namespace {

uint32_t le32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string textOf(const std::vector<uint8_t>& bytes, size_t at, size_t length) {
  return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
}

// Parses the nodes in [begin, end); false when a node overruns its parent.
bool parseNodes(const std::vector<uint8_t>& bytes, size_t begin, size_t end, std::vector<RiffNode>& out) {
  size_t at = begin;
  while (at < end) {
    if (end - at < 8) return false;
    RiffNode node;
    node.id = textOf(bytes, at, 4);
    const uint32_t size = le32(bytes.data() + at + 4);
    // Compared with the room left instead of added to `at`, so a size of 0xFFFFFFFF cannot wrap
    // past the test.
    if (size > end - at - 8) return false;
    if (node.id == "RIFF" || node.id == "LIST") {
      if (size < 4) return false;
      node.type = textOf(bytes, at + 8, 4);
      if (!parseNodes(bytes, at + 12, at + 8 + size, node.children)) return false;
    } else {
      node.data.assign(bytes.begin() + static_cast<long>(at + 8), bytes.begin() + static_cast<long>(at + 8 + size));
    }
    // The pad byte counts towards the parent: a 3-byte chunk takes 8 + 3 + 1 = 12 bytes. A list
    // whose size leaves out the last pad byte ends with `at` one past `end` and is refused below.
    at += 8 + size + (size % 2);
    out.push_back(std::move(node));
  }
  return at == end;
}

}  // namespace

const RiffNode* RiffNode::find(const std::string& idOrType) const {
  const auto nodes = all(idOrType);
  return nodes.empty() ? nullptr : nodes.front();
}

std::vector<const RiffNode*> RiffNode::all(const std::string& idOrType) const {
  std::vector<const RiffNode*> found;
  for (const RiffNode& child : children) {
    // Lists match by type alone, so searching for "LIST" finds none of them.
    if (child.type == idOrType || (child.type.empty() && child.id == idOrType)) found.push_back(&child);
  }
  return found;
}

// Little-endian; at() throws std::out_of_range when the field runs past the chunk's data.
uint32_t RiffNode::u32(size_t offset) const {
  return data.at(offset) | (data.at(offset + 1) << 8) | (data.at(offset + 2) << 16) |
         (static_cast<uint32_t>(data.at(offset + 3)) << 24);
}

uint16_t RiffNode::u16(size_t offset) const {
  return static_cast<uint16_t>(data.at(offset) | (data.at(offset + 1) << 8));
}

std::string RiffNode::text(size_t offset, size_t length) const {
  return std::string(data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + length));
}

std::optional<RiffNode> readRiffFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<RiffNode> top;
  // An empty file gives no node and a second top-level RIFF gives two, so both are refused.
  if (!parseNodes(bytes, 0, bytes.size(), top) || top.size() != 1 || top[0].id != "RIFF") return std::nullopt;
  return top[0];
}

std::vector<RiffChunkAt> riffChunksBetween(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t end) {
  std::vector<RiffChunkAt> result;
  // `end` must not exceed bytes.size(), since the reads below are not range-checked.
  for (uint64_t pos = from; pos + 8 <= end;) {
    RiffChunkAt c;
    c.id = textOf(bytes, pos, 4);
    c.size = le32(bytes.data() + pos + 4);
    c.position = pos;
    if ((c.id == "RIFF" || c.id == "LIST") && pos + 12 <= end) c.type = textOf(bytes, pos + 8, 4);
    result.push_back(c);
    // Widened to 64 bits first, so a placeholder size of 0xFFFFFFFF moves `pos` far past `end` and
    // stops the walk instead of wrapping round.
    pos += 8 + uint64_t{c.size} + (c.size & 1);
  }
  return result;
}

}  // namespace avitest
