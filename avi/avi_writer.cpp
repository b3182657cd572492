/*
 * Writes an AVI file front to back and returns to its start at close. The first chunk, or the
 * close, lays down provisional header lists and opens the movi list; chunks are then appended
 * while their index entries gather in memory. Closing fills in the movi size, writes idx1, writes
 * the header lists again with the final stream values and patches the RIFF size. segmentState
 * separates the phases: streams can be added only while it is negative. Failures of the header
 * lists collect in errorFlag, which the close adds to its own result.
 */
#include "avi/avi_writer.h"

#include "avi/avi_writer_state.h"
#include "avi/chunk_writer.h"
#include "avi/fourcc.h"

#include <cstring>
#include <new>

namespace {

// Main header flags: 0x10 says that the file has an index, 0x100 that it is interleaved.
constexpr uint32_t kHasIndexAndInterleaved = 0x110;
constexpr int64_t kMaxRiffSize = 0xFFFFFFFF;

// Writes the header lists and begins the movi list, the first time a chunk (or the close) needs them.
void beginMovieData(AviWriter& writer) {
  // The stream count is final here, since setting segmentState to 0 below shuts out further
  // streams.
  writer.mainHeader.streams = static_cast<uint32_t>(writer.streamCount);
  writeHeaderLists(writer);
  writer.segmentState = 0;
  writer.index.clear();
  uint32_t err = 0;
  writer.moviSizePosition = writeListHeader(fourccFromChars("movi"), writer.file, &err);
  writer.errorFlag |= err;
}

// The "dd" flag wins over "db" when both are set; with neither, the stream's own kind decides the
// id.
uint32_t chunkIdFor(int32_t stream, uint32_t flags, int32_t kind) {
  if (flags & kAviChunkDd) return makeChunkId(stream, kChunkKindDd, 0);
  if (flags & kAviChunkDb) return makeChunkId(stream, kChunkKindUncompressed, 0);
  return makeChunkId(stream, kind, 0);
}

// The RIFF size the file would have if it ended with a chunk of `size` bytes at `position` and its index.
int64_t riffSizeWith(const AviWriter& writer, int64_t position, uint32_t size) {
  // Counts the pad byte, the idx1 header and one index entry more than are held now; the last 8
  // leaves out the RIFF header itself. For a form at 0 with an empty index, 5 bytes at 2060 end at
  // 2074, and 24 bytes of index make a RIFF size of 2090.
  const int64_t chunkEnd = position + 8 + size + (size & 1);
  const int64_t indexBytes = 8 + static_cast<int64_t>(writer.index.size() + 1) * kIndexEntrySize;
  return chunkEnd + indexBytes - writer.startPosition - 8;
}

void growStream(AviWriterStream& stream, uint32_t flags, uint32_t size) {
  AviStreamHeader& h = stream.header;
  // With a sample size of 0 each chunk counts as one unit; otherwise its bytes are rounded up to
  // whole samples, so 10 bytes at sample size 4 add 3. The sum is done in 64 bits so that a large
  // size cannot wrap.
  if (!(flags & kAviChunkDd))
    h.length += h.sampleSize == 0 ? 1 : static_cast<uint32_t>((uint64_t(size) + h.sampleSize - 1) / h.sampleSize);
  if (static_cast<int32_t>(size) > static_cast<int32_t>(h.suggestedBufferSize)) h.suggestedBufferSize = size;
}

// Writes the final header lists over the first ones, the movi size, the index and the RIFF size.
uint32_t finishFile(AviWriter& writer) {
  AviFile* file = writer.file;
  uint32_t err = 0;
  // Patched before idx1 is written, while the movie data are still the last thing in the file, so
  // the index does not count as part of the movi list.
  patchChunkSize(writer.moviSizePosition, file, &err);
  writeIdx1(file, writer.index.data(), writer.index.size(), writer.moviSizePosition, &err);
  writer.endPosition = aviFileTell(file);
  if (writer.endPosition < 0) err |= 1;
  // The final header lists go over the first ones, never anywhere else.
  if (aviFileSeek(file, writer.startPosition, 0) != 0) return 1;
  writeHeaderLists(writer);
  // The header rewrite left the file position near the start. It has to return behind idx1 before
  // the RIFF size, which covers the whole form, is patched.
  err |= aviFileSeek(file, writer.endPosition, 0);
  patchChunkSize(writer.riffSizePosition, file, &err);
  err |= aviFileSeek(file, 0, 2);
  return err;
}

}  // namespace

AviWriter* AviWriterCreate(const std::string& path, int /*openDml*/, int append) {
  auto* writer = new (std::nothrow) AviWriter;
  if (!writer) return nullptr;
  writer->file = aviFileOpen(path, append ? kAviReadWrite : kAviWriteBinary);
  if (!writer->file) {
    delete writer;
    return nullptr;
  }
  // The RIFF size and the header rewrite are reckoned from here rather than from 0, which keeps
  // existing contents out of an appended form. The caller holds the writer until AviWriterClose
  // deletes it.
  writer->startPosition = aviFileTell(writer->file);
  writer->mainHeader.flags = kHasIndexAndInterleaved;
  return writer;
}

int AviWriterAddSubtitleStream(AviWriter* writer, int32_t* streamNumber, const AviStreamDescription* description) {
  *streamNumber = -1;
  // Streams added after the first header write would make the final headers longer than the space the first
  // ones left before the movi list.
  if (!writer || !description || writer->segmentState >= 0) return 1;
  if (writer->descriptionCount >= kAviMaxRecordsPerKind || writer->streamCount >= kAviMaxStreams) return 1;
  const int32_t slot = writer->descriptionCount;
  AviStreamDescription copy = *description;
  // Just the low 16 bits count: 0x10005 gives a name of 5 bytes.
  const uint32_t nameLength = description->nameLength & 0xFFFF;
  std::unique_ptr<uint8_t[]> name;
  if (nameLength >= 1 && description->name) {
    name.reset(new (std::nothrow) uint8_t[nameLength]);
    if (!name) return 1;
    std::memcpy(name.get(), description->name, nameLength);
    copy.nameLength = nameLength;
  } else {
    copy.nameLength = 0;
  }
  // Replaces the caller's pointer with the writer's copy. Moving the unique_ptr into names below
  // does not move the bytes, so the pointer stays good as long as the writer lives.
  copy.name = name.get();
  writer->descriptions[slot] = copy;
  writer->names[slot] = std::move(name);
  writer->descriptionCount = slot + 1;

  const int32_t number = writer->streamCount++;
  AviWriterStream& stream = writer->streams[number];
  // The header starts from zero; length and suggested buffer size grow with each chunk written.
  stream = AviWriterStream{};
  stream.kind = kChunkKindBitmapSubtitle;
  stream.descriptionIndex = slot;
  *streamNumber = number;
  return 0;
}

int AviWriterWriteChunk(AviWriter* writer, int32_t stream, uint32_t flags, const void* data, uint32_t size) {
  if (!writer || stream < 0 || stream >= writer->streamCount || (size > 0 && !data)) return 1;
  if (writer->segmentState < 0) {
    beginMovieData(*writer);
    if (writer->errorFlag) return 1;
  }
  AviFile* file = writer->file;
  const int64_t position = aviFileTell(file);
  // These checks come before any byte of the chunk is written, so a refused chunk leaves the file
  // as it was.
  if (position < 0 || writer->index.size() >= kAviWriterMaxIndexEntries ||
      riffSizeWith(*writer, position, size) > kMaxRiffSize)
    return 1;
  AviWriterStream& target = writer->streams[stream];
  const uint32_t id = chunkIdFor(stream, flags, target.kind);
  uint32_t indexFlags = (flags & kAviChunkKeyFrame) ? kIndexKeyFrame : 0;
  if (flags & kAviChunkDd) indexFlags += kIndexNoTime;
  try {
    // Entered before the chunk is written, so that running out of memory cannot leave a chunk in
    // the file without its entry. The position is that of the chunk header in the file.
    writer->index.push_back(AviIndexEntry{id, indexFlags, position, size});
  } catch (const std::bad_alloc&) {
    return 1;
  }
  // The size field leaves out the pad byte that follows odd data.
  uint32_t err = writeFourcc(id, file) | writeLe32(size, file);
  if (size > 0 && aviFileWrite(file, data, size) != size) err |= 1;
  if (size & 1) err |= writeU8(0, file);
  if (err) return 1;
  // Reached only after a complete write, so the final headers do not count a failed chunk.
  growStream(target, flags, size);
  return 0;
}

int AviWriterClose(AviWriter* writer) {
  if (!writer) return 0;
  uint32_t err = 0;
  try {
    if (writer->segmentState < 0) beginMovieData(*writer);
    err |= finishFile(*writer);
  } catch (const std::bad_alloc&) {
    // Caught here so that the file is still closed and the writer still released. The writer is
    // gone after this call whatever the result.
    err |= 1;
  }
  err |= writer->errorFlag;
  err |= aviFileClose(writer->file);
  delete writer;
  return err ? 1 : 0;
}
