#pragma once
// The legacy index "idx1": one 16-byte entry per data chunk {chunk id, flags, offset of the chunk's header from
// the "movi" FourCC of its list, data size without the pad byte}, in the order the chunks were written.

#include "avi/avi_file.h"
#include "avi/chunk_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Index flags.
inline constexpr uint32_t kIndexKeyFrame = 0x10;
inline constexpr uint32_t kIndexNoTime = 0x100;  // a chunk written with the "dd" flag

inline constexpr uint32_t kIndexEntrySize = 16;

// One entry as the writer keeps it until the index is written.
struct AviIndexEntry {
  uint32_t id;
  uint32_t flags;
  int64_t position;  // of the chunk's header
  uint32_t size;
};

// One entry as the file holds it; the offset counts from the "movi" FourCC of the first part in most files and
// from the start of the file in some.
struct Idx1Record {
  uint32_t id;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
};
void encodeIdx1Entry(const Idx1Record& record, uint8_t out[kIndexEntrySize]);
Idx1Record decodeIdx1Entry(const uint8_t* bytes);

// Writes the idx1 chunk at the current position; offsets are taken from the position of the movi list's size
// field. Failures are ORed into *err.
void writeIdx1(AviFile* file, const AviIndexEntry* entries, size_t count, int64_t moviSizePosition, uint32_t* err);

// The position of the header of the first "idx1" child (any case) of the outermost list that starts at the
// beginning of the file, or 0 when there is none. The file position is left unspecified.
int64_t locateIdx1(AviFile* file);

// Loads the entries of the idx1 chunk at idx1Position: as many whole entries as its size field announces and
// both the file and the list holding it (which ends at listEnd) really contain. Returns false when the chunk's
// header cannot be read. The file position is the same afterwards.
bool loadIdx1(AviFile* file, int64_t idx1Position, int64_t listEnd, std::vector<uint8_t>* entries);
