#pragma once
// The menu chunk: the binary image of the menu and media part of a project tree that a media file carries.
//
// A chunk is a tree of records. Each record is a FourCC naming the node kind, a u32 little-endian size of
// everything after its 8-byte header, the node's fields, then the records of the node's children, with no
// padding. Metadata nodes do not travel in it (the metadata chunk carries them), and several node fields have no
// place in it, so a tree read from a chunk has their initial values there.
//
// The muxer rewrites menu chunks in place after patching media offsets, which is only safe when the parsed tree
// serialises back to exactly the bytes it came from; serializesTo answers that.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "project/menu_node.h"

class ByteBuffer;

class MenuChunkUtility {
 public:
  // `gap` zero bytes (left for the caller's own header) followed by the record of `root` and all its descendants.
  // Throws MenuException for a node kind that has no record and is not one of the metadata kinds left out.
  static std::vector<uint8_t> serialize(const MenuNode& root, uint32_t gap = 0);
  // Appends the record of `node` with its subtree; a left-out metadata kind appends nothing, children included.
  // When it throws, the buffer is as it was.
  static void writeChunk(const MenuNode& node, ByteBuffer& buffer);

  // The tree of the record that starts at `bytes`; the root has no parent and belongs to the caller. The record
  // must lie within `length` bytes (bytes after it are not looked at). Every size and text length is checked
  // against what remains of its record, and records nest at most kMaxDepth deep: anything else throws
  // MenuException, and no tree is returned.
  static std::unique_ptr<MenuNode> parse(const uint8_t* bytes, size_t length);
  // As parse, and tells how many bytes the record occupies (its size + 8).
  static std::unique_ptr<MenuNode> parseChunk(const uint8_t* bytes, size_t length, uint64_t& extent);

  // Whether serialising `root` (without a gap) gives exactly these bytes. A tree parsed from a chunk fails this
  // when the chunk held what the writer never writes: odd text lengths, bytes after a record's fields that are
  // not child records it can reproduce, a non-zero menu link, bytes after the end of a track code.
  static bool serializesTo(const MenuNode& root, const uint8_t* bytes, size_t length);

  static void putU32LE(uint8_t* bytes, uint32_t value);
  static uint32_t getU32LE(const uint8_t* bytes);

  // Records nested deeper than this are refused; real menu trees are a handful of levels deep.
  static constexpr int kMaxDepth = 64;
};
