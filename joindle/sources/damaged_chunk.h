#pragma once
// The one check every chunk of an AVI source passes before a buffer is sized or a copy is started by its size: its
// data must lie wholly inside the file. A chunk that claims more is damaged, and the run ends with a message that
// names the file, the chunk and where its header lies.

#include <cstdint>
#include <string>

namespace joindle {

// Throws JoindleError "Damaged chunk <id> at position <header position> : <where> gives <size> bytes, the file
// holds <n> after the chunk's header : <path>" unless `size` bytes at `dataPosition` lie inside a file of
// `fileSize` bytes, after the chunk's 8-byte header. `id` is the chunk id as it is stored (little-endian FourCC);
// `sizeSource` says which field gave the size ("its header", "the idx1 index", "the OpenDML index").
void requireChunkInsideFile(const std::string& path, uint64_t fileSize, uint32_t id, uint64_t dataPosition,
                            uint64_t size, const char* sizeSource);

}  // namespace joindle
