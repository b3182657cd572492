/*
 * Builds and reads the two-level OpenDML index, in which a stream's super index lists standard
 * indexes and these list the data chunks. The append and encode functions produce both levels for
 * writing. For reading, parseSuperIndex fills a SuperIndex that is handed to a
 * StandardIndexWalker, whose next() opens the standard indexes in turn, reads their entries in
 * blocks and returns one chunk per call. Sizes and counts taken from the file are checked before
 * they are used to allocate or read.
 */
#include "avi/odml_index.h"

#include "avi/avi_file.h"
#include "platform/file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace avi {

namespace {

// Both kinds of index have a header of this length: 12 bytes up to the chunk id, then 12 reserved
// bytes in a super index, or an 8-byte base offset and 4 reserved bytes in a standard one.
constexpr size_t kIndexHeaderBytes = 24;  // after the chunk header, before the entries
constexpr size_t kEntriesPerBlock = 8192;

}  // namespace

// Writes capacity slots however many are in use, so the chunk keeps its size as the index grows:
// with capacity 4 the data take 24 + 4 * 16 = 88 bytes. The index must not hold more than capacity
// entries, or the count field would announce entries that are not written.
void appendSuperIndexChunk(ChunkBuilder& b, const SuperIndex& index, uint32_t capacity) {
  const size_t mark = b.openChunk("indx");
  b.u16(4);  // longs per entry
  b.u8(0);   // sub type
  b.u8(kIndexOfIndexes);
  b.u32(static_cast<uint32_t>(index.entries.size()));
  b.u32(index.chunkId);
  b.zeros(12);
  for (uint32_t i = 0; i < capacity; ++i) {
    if (i < index.entries.size()) {
      b.u64(index.entries[i].offset);
      b.u32(index.entries[i].size);
      b.u32(index.entries[i].duration);
    } else {
      b.zeros(16);
    }
  }
  b.closeChunk(mark);
}

// Appends only the header; the caller must follow it with exactly entryCount encoded entries,
// because the size field already counts them.
void appendStandardIndexHeader(ChunkBuilder& b, size_t streamNumber, uint32_t entryCount, uint32_t chunkId,
                               uint64_t baseOffset) {
  char id[5];
  // The remainder keeps the number at two digits, so that the id fills exactly four characters;
  // stream 101 becomes ix01.
  std::snprintf(id, sizeof id, "ix%02u", static_cast<unsigned>(streamNumber % 100));
  b.tag(std::string_view(id, 4));
  b.u32(kStandardIndexHeaderBytes - 8 + entryCount * kStandardIndexEntryBytes);
  b.u16(2);  // longs per entry
  b.u8(0);
  b.u8(kIndexOfChunks);
  b.u32(entryCount);
  b.u32(chunkId);
  b.u64(baseOffset);
  b.u32(0);
}

void encodeStandardIndexEntry(uint32_t offset, uint32_t size, bool keyFrame, uint8_t out[kStandardIndexEntryBytes]) {
  putLe32(out, offset);
  // The flag marks entries that are not key frames and shares the field with the size, so the size
  // must leave that bit clear.
  putLe32(out + 4, size | (keyFrame ? 0 : kIndexNotKeyFrame));
}

bool parseSuperIndex(const uint8_t* data, size_t size, SuperIndex& index, std::string& error) {
  if (size < kIndexHeaderBytes) {
    error = "the stream's super index is too short";
    return false;
  }
  const uint16_t longsPerEntry = getLe16(data);
  const uint8_t indexType = data[3];
  const uint32_t entriesInUse = getLe32(data + 4);
  if (indexType != kIndexOfIndexes || longsPerEntry != 4) {
    error = "the stream's super index is not an index of indexes";
    return false;
  }
  // Dividing the room avoids a 32-bit product that could wrap: 88 bytes hold at most (88 - 24) /
  // 16 = 4 entries. It also bounds the reserve below by the chunk's real size.
  if (entriesInUse > (size - kIndexHeaderBytes) / 16) {
    error = "the stream's super index holds more entries than its chunk";
    return false;
  }
  // The index is modified only from here on, so a refused chunk leaves it as it was.
  index.chunkId = getLe32(data + 8);
  index.entries.clear();
  index.entries.reserve(entriesInUse);
  for (uint32_t i = 0; i < entriesInUse; ++i) {
    const uint8_t* entry = data + kIndexHeaderBytes + size_t{i} * 16;
    index.entries.push_back({getLe64(entry), getLe32(entry + 8), getLe32(entry + 12)});
  }
  return true;
}

StandardIndexWalker::StandardIndexWalker(int fd, int64_t fileSize, SuperIndex index)
    : fd_(fd), fileSize_(fileSize), index_(std::move(index)) {}

bool StandardIndexWalker::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// Reads and checks the header of the standard index at superEntry_, which must be a valid position
// in the super index; next() tests that first.
bool StandardIndexWalker::openStandardIndex() {
  const SuperIndexEntry& entry = index_.entries[superEntry_];
  uint8_t header[8 + kIndexHeaderBytes];
  // Compared as unsigned before the cast, because an offset above the signed range would turn into
  // a negative position.
  if (entry.offset > static_cast<uint64_t>(fileSize_) ||
      platform::readFullyAt(fd_, header, sizeof header, static_cast<int64_t>(entry.offset)) !=
          static_cast<int64_t>(sizeof header)) {
    return fail("a standard index lies outside the file");
  }
  const uint32_t chunkSize = getLe32(header + 4);
  const uint16_t longsPerEntry = getLe16(header + 8);
  const uint8_t indexType = header[11];
  const uint32_t entriesInUse = getLe32(header + 12);
  if (header[0] != 'i' || header[1] != 'x' || indexType != kIndexOfChunks ||
      (longsPerEntry != 2 && longsPerEntry != 3)) {
    return fail("the super index points at something that is not a standard index");
  }
  // Entries have 8 or 12 bytes; next() uses the first 8 and steps over the rest.
  entryBytes_ = longsPerEntry * 4u;
  if (chunkSize < kIndexHeaderBytes || entriesInUse > (chunkSize - kIndexHeaderBytes) / entryBytes_ ||
      static_cast<int64_t>(entry.offset) + 8 + chunkSize > fileSize_) {
    return fail("a standard index is larger than its chunk or the file");
  }
  baseOffset_ = getLe64(header + 20);
  entriesLeft_ = entriesInUse;
  nextEntryPosition_ = static_cast<int64_t>(entry.offset) + 8 + kIndexHeaderBytes;
  // Equal marks mean an empty block, which makes next() read the first entries from the file.
  blockUsed_ = blockFilled_ = 0;
  indexOpen_ = true;
  return true;
}

// Returns 1 with a chunk, 0 after the last one and -1 on failure. The error text is kept, so every
// later call fails too.
int StandardIndexWalker::next(IndexedChunk& chunk) {
  if (!error_.empty()) return -1;
  // A loop, since a standard index without entries is passed over at once. An index is finished
  // only when nothing is left in the file or in the block.
  while (!indexOpen_ || (entriesLeft_ == 0 && blockUsed_ == blockFilled_)) {
    if (indexOpen_) {
      indexOpen_ = false;
      ++superEntry_;
    }
    if (superEntry_ >= index_.entries.size()) return 0;
    if (!openStandardIndex()) return -1;
  }
  if (blockUsed_ == blockFilled_) {
    // An index of 20000 entries is read as blocks of 8192, 8192 and 3616, which bounds the memory
    // needed. entriesLeft_ counts entries not yet read from the file, not those still to be
    // returned.
    const uint32_t count = std::min<uint32_t>(entriesLeft_, kEntriesPerBlock);
    block_.resize(size_t{count} * entryBytes_);
    if (platform::readFullyAt(fd_, block_.data(), block_.size(), nextEntryPosition_) !=
        static_cast<int64_t>(block_.size())) {
      fail("a standard index could not be read");
      return -1;
    }
    nextEntryPosition_ += static_cast<int64_t>(block_.size());
    entriesLeft_ -= count;
    blockUsed_ = 0;
    blockFilled_ = block_.size();
  }
  const uint8_t* entry = block_.data() + blockUsed_;
  blockUsed_ += entryBytes_;
  const uint32_t sizeField = getLe32(entry + 4);
  const uint64_t offset = getLe32(entry);
  const uint32_t size = sizeField & ~kIndexNotKeyFrame;
  // A base offset near the top of the 64-bit range must not wrap round to a small position that looks valid, for
  // the chunk's start or for its end.
  if (baseOffset_ > UINT64_MAX - offset || baseOffset_ + offset > UINT64_MAX - size) {
    fail("a standard index names a chunk beyond any file position");
    return -1;
  }
  chunk.dataPosition = baseOffset_ + offset;
  chunk.size = size;
  chunk.keyFrame = (sizeField & kIndexNotKeyFrame) == 0;
  return 1;
}

}  // namespace avi
