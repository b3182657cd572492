#pragma once
// The damage every reader of AVI chunks is tested against, made from the bytes of a well-formed file: one 32-bit
// field overwritten in place. Chunk sizes that claim more than the file holds (0xFFFFFFFF, 0x7FFFFFF0 and the
// file's size + 1, in the second video chunk's header and in its idx1 entry) must be refused before anything is
// sized by them; counts near 2^31 (the first stream's length, the main header's stream and frame counts) must
// be taken in range, never in signed arithmetic.

#include "tests/common/riff_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace avitest {

struct AviDamage {
  enum class Field { ChunkHeaderSize, Idx1EntrySize, Count };
  std::string what;  // for the test's trace
  Field field;
  uint64_t position;       // of the overwritten field
  uint64_t chunkPosition;  // where the damaged chunk's header begins (chunk sizes only)
  uint32_t value;
};

// The cases for the bytes of a file with at least two video chunks in its first movi list and an idx1 index;
// empty when the file is not laid out so.
std::vector<AviDamage> standardAviDamage(const Bytes& file);

// The file with the damage done.
Bytes withDamage(Bytes file, const AviDamage& damage);

}  // namespace avitest
