#pragma once
// OpenDML indexes of AVI files: the super index ("indx") in a stream's header list, which names one standard index
// chunk ("ix##") per RIFF part, and the standard indexes themselves, whose entries give the position, size and key
// flag of every chunk of the stream across the "AVI " and "AVIX" parts. Files written only with these indexes have
// no idx1, so a reader that needs the chunks of one stream in order walks them here.

#include "avi/chunk_builder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace avi {

inline constexpr uint8_t kIndexOfIndexes = 0x00;
inline constexpr uint8_t kIndexOfChunks = 0x01;
// A standard index entry's size with this bit set marks a chunk that is not a key frame.
inline constexpr uint32_t kIndexNotKeyFrame = 0x80000000u;

struct SuperIndexEntry {
  uint64_t offset = 0;    // file position of the standard index chunk's header
  uint32_t size = 0;      // size of that chunk, header included
  uint32_t duration = 0;  // stream ticks it covers
};

struct SuperIndex {
  uint32_t chunkId = 0;  // the FourCC of the stream's data chunks, first character in the low byte
  std::vector<SuperIndexEntry> entries;
};

// Parses the data of an "indx" chunk (the bytes after its 8-byte header). False, with `error` set, when it is not an
// index of indexes or its entries do not fit in the data.
bool parseSuperIndex(const uint8_t* data, size_t size, SuperIndex& index, std::string& error);

// The "indx" chunk of a stream: its super index with room for `capacity` entries, those not in use zero.
void appendSuperIndexChunk(ChunkBuilder& builder, const SuperIndex& index, uint32_t capacity);

// A standard index chunk "ix##" of stream `streamNumber` for `entryCount` chunks whose offsets count from
// `baseOffset`: its chunk header and index header (kStandardIndexHeaderBytes, the chunk's size already counting
// every entry), after which come the entries, kStandardIndexEntryBytes each.
inline constexpr uint32_t kStandardIndexHeaderBytes = 32;
inline constexpr uint32_t kStandardIndexEntryBytes = 8;
void appendStandardIndexHeader(ChunkBuilder& builder, size_t streamNumber, uint32_t entryCount, uint32_t chunkId,
                               uint64_t baseOffset);
// One entry: the offset of the chunk's data from the base, its size and whether it is a key frame.
void encodeStandardIndexEntry(uint32_t offset, uint32_t size, bool keyFrame, uint8_t out[kStandardIndexEntryBytes]);

struct IndexedChunk {
  uint64_t dataPosition = 0;  // file position of the chunk's data (its header lies 8 bytes before)
  uint32_t size = 0;          // data size
  bool keyFrame = false;
};

// Walks the entries of every standard index that a super index names, in order, reading each index chunk in
// blocks so that memory stays small whatever the number of entries.
class StandardIndexWalker {
 public:
  // `fd` stays the caller's; reads use absolute positions and never move its file position.
  StandardIndexWalker(int fd, int64_t fileSize, SuperIndex index);

  // 1 with the next chunk, 0 at the end, -1 on a damaged index (see error()). A chunk's position and end are
  // always representable (no wrap past 2^64); whether they lie inside the file is for the caller to check.
  int next(IndexedChunk& chunk);
  const std::string& error() const { return error_; }

 private:
  bool openStandardIndex();
  bool fail(std::string message);

  int fd_;
  int64_t fileSize_;
  SuperIndex index_;
  size_t superEntry_ = 0;
  bool indexOpen_ = false;
  // The standard index being walked.
  uint64_t baseOffset_ = 0;
  uint32_t entriesLeft_ = 0;
  uint32_t entryBytes_ = 0;
  int64_t nextEntryPosition_ = 0;
  std::vector<uint8_t> block_;
  size_t blockUsed_ = 0;
  size_t blockFilled_ = 0;
  std::string error_;
};

}  // namespace avi
