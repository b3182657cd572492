/*
 * Converts between the writer's index entries, 16-byte idx1 records and their bytes in the file.
 * On writing, writeIdx1 turns absolute chunk positions into offsets and patches the chunk size
 * once the entries are out. On reading, locateIdx1 supplies the position that loadIdx1 needs, and
 * the entries are loaded undecoded, for decodeIdx1Entry to read 16 bytes at a time.
 */
#include "avi/idx1.h"

#include "avi/chunk_writer.h"
#include "avi/fourcc.h"

#include <algorithm>
#include <new>

void encodeIdx1Entry(const Idx1Record& record, uint8_t out[kIndexEntrySize]) {
  putLe32(out, record.id);
  putLe32(out + 4, record.flags);
  putLe32(out + 8, record.offset);
  putLe32(out + 12, record.size);
}

Idx1Record decodeIdx1Entry(const uint8_t* bytes) {
  return {getLe32(bytes), getLe32(bytes + 4), getLe32(bytes + 8), getLe32(bytes + 12)};
}

void writeIdx1(AviFile* file, const AviIndexEntry* entries, size_t count, int64_t moviSizePosition, uint32_t* err) {
  const int64_t sizePosition = sizeFieldPosition(file, err);
  *err |= writeFourcc(fourccFromChars("idx1"), file);
  *err |= writeLe32(0, file);
  uint8_t bytes[kIndexEntrySize];
  for (size_t i = 0; i < count; ++i) {
    // The movi FourCC follows the 4-byte size field, hence the extra 4: with the size field at
    // 2052 and a chunk header at 2060, the offset is 4.
    encodeIdx1Entry({entries[i].id, entries[i].flags, static_cast<uint32_t>(entries[i].position - moviSizePosition - 4),
                     entries[i].size},
                    bytes);
    if (aviFileWrite(file, bytes, sizeof bytes) != sizeof bytes) *err |= 1;
  }
  patchChunkSize(sizePosition, file, err);
}

int64_t locateIdx1(AviFile* file) {
  if (aviFileSeek(file, 0, 0) != 0) return 0;
  ChunkContext* outer = enterList(nullptr, file);
  if (!outer) return 0;
  int64_t found = 0;
  while (!found && !outer->errorFlags && !atListEnd(outer)) {
    ChunkHeader header;
    // The outer list's own header occupies position 0, so no child can start there and 0 is free
    // to mean not found.
    if (fourccEqual(nextChildChunk(outer, &header), fourccFromChars("idx1"))) found = header.position;
  }
  freeChunkContexts(outer);
  return found;
}

bool loadIdx1(AviFile* file, int64_t idx1Position, int64_t listEnd, std::vector<uint8_t>* entries) {
  entries->clear();
  const int64_t restore = aviFileTell(file);
  const int64_t fileSize = aviFileSize(file);
  uint8_t header[8];
  bool ok = restore >= 0 && fileSize >= 0 && aviFileSeek(file, idx1Position, 0) == 0 &&
            aviFileRead(file, header, sizeof header) == sizeof header;
  if (ok) {
    const int64_t dataStart = idx1Position + 8;
    const int64_t available = std::max<int64_t>(0, std::min(fileSize, listEnd) - dataStart);
    const int64_t usable = std::min<int64_t>(getLe32(header + 4), available);
    // A trailing partial entry is dropped: 40 usable bytes give 32, which is two entries.
    const int64_t bytes = usable / kIndexEntrySize * kIndexEntrySize;
    try {
      entries->resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok && bytes > 0) ok = aviFileRead(file, entries->data(), static_cast<size_t>(bytes)) == bytes;
    if (!ok) entries->clear();
  }
  if (restore >= 0 && aviFileSeek(file, restore, 0) != 0) ok = false;
  return ok;
}
