#pragma once
// Turns the metadata nodes of a project (the children of its MetaData node) into RDF statements and writes them as
// the metadata chunk file that the muxing library stores in the media file.
//
// One statement builder per kind of node. Statements without subject (title, genre, creator tool...) are replaced
// by a later node of the same kind and language, keeping their place; statements about a track, an encoding pass
// or a cast member are always added. Statements stand in the order of the nodes.
//
// Nothing is ever left out silently: a node of an unknown kind, a text that cannot be encoded or is over its size
// limit, and a statement beyond the store's capacity each throw PemuException, and then no file is written.

#include <cstdint>
#include <string_view>
#include <vector>

class MenuNode;

class MetadataWrapper {
 public:
  // Writes the chunk of `metaData`'s children to `path`, created or replaced.
  void writeMetadataChunk(const MenuNode& metaData, std::u16string_view path) const;
  // The same chunk, in memory.
  std::vector<uint8_t> buildMetadataChunk(const MenuNode& metaData) const;
};
