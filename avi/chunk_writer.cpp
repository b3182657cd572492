/*
 * Writes list headers before their length is known: the caller keeps the size-field position
 * returned by writeListHeader or writeRiffHeader and hands it to patchChunkSize once the contents
 * are out.
 */
#include "avi/chunk_writer.h"

#include "avi/fourcc.h"

namespace {

constexpr uint32_t kPlaceholderSize = 0xFFFFFFFF;

int64_t writeHeader(uint32_t id, uint32_t type, AviFile* file, uint32_t* err) {
  // Taken before the first write, while the file still rests at the start of the header.
  const int64_t sizePosition = sizeFieldPosition(file, err);
  *err |= writeFourcc(id, file);
  *err |= writeLe32(kPlaceholderSize, file);
  *err |= writeFourcc(type, file);
  return sizePosition;
}

}  // namespace

int64_t sizeFieldPosition(AviFile* file, uint32_t* err) {
  const int64_t position = aviFileTell(file);
  if (position < 0) *err = 1;
  return position + 4;
}

void patchChunkSize(int64_t sizePosition, AviFile* file, uint32_t* err) {
  if (!file) return;
  const int64_t position = aviFileTell(file);
  // With the size field at 4 and the file at 112, the size is 112 - 4 - 4 = 104; the last 4 is the
  // field itself.
  const int64_t size = position - sizePosition - 4;
  if (position < 0 || size < 0 || size > 0xFFFFFFFF) {
    *err |= 1;
    return;
  }
  if (aviFileSeek(file, sizePosition, 0) != 0) {
    *err |= 1;
    return;
  }
  *err |= writeLe32(static_cast<uint32_t>(size), file);
  *err |= aviFileSeek(file, position, 0);
}

int64_t writeListHeader(uint32_t type, AviFile* file, uint32_t* err) {
  if (*err) return -1;
  return writeHeader(fourccFromChars("LIST"), type, file, err);
}

int64_t writeRiffHeader(uint32_t form, AviFile* file, uint32_t* err) {
  return writeHeader(fourccFromChars("RIFF"), form, file, err);
}
