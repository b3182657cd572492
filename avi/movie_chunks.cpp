#include "avi/movie_chunks.h"

#include "avi/avi_reader_state.h"

namespace {

constexpr uint32_t kRiff = fourccFromChars("RIFF");
constexpr uint32_t kList = fourccFromChars("LIST");
constexpr uint32_t kAvix = fourccFromChars("AVIX");
constexpr uint32_t kMovi = fourccFromChars("movi");

bool isStream(const AviReader* reader, int32_t n) { return reader && n >= 0 && n < reader->streamCount; }

// The per-kind index of stream n when it is of `kind`, else -1.
int32_t kindIndexOf(const AviReader* reader, int32_t n, int32_t kind) {
  if (!isStream(reader, n)) return -1;
  const AviStreamEntry& entry = reader->streams[n];
  return entry.kind == kind ? entry.kindIndex : -1;
}

// Leaves the exhausted movie list and the part that holds it, and enters the movie list of the RIFF "AVIX" part
// that follows. The reader's context becomes that list, its first child's header is read into *first. False when
// no such part follows; the reader then has no context.
bool enterContinuationPart(AviReader* reader, ChunkHeader* first) {
  ChunkContext* movi = reader->context;
  ChunkContext* part = movi->parent;
  if (!part) return false;
  // The next part begins where the current part's own size says it ends, pad byte included.
  const int64_t next = part->headerPosition + 8 + static_cast<int64_t>(part->size) + (part->size & 1);
  freeChunkContexts(movi);
  reader->context = nullptr;
  if (aviFileSeek(reader->file, next, 0) != 0) return false;
  ChunkContext* riff = enterList(nullptr, reader->file);
  if (!riff) return false;
  reader->context = riff;
  if (riff->id != kRiff || riff->listType != kAvix || atListEnd(riff)) return false;
  if (nextChunkHeader(riff) != kList || riff->errorFlags) return false;
  ChunkContext* list = enterList(riff, reader->file);
  if (!list) return false;
  reader->context = list;
  if (list->listType != kMovi || atListEnd(list)) return false;
  return nextChildChunk(list, first) != 0 || first->position != 0;
}

}  // namespace

int aviin_read_next_chunk(AviReader* reader, int32_t* kind, int32_t* stream, uint8_t* buffer, uint32_t* size,
                          char* idText) {
  if (!reader || !reader->context) return 1;
  ChunkHeader header;
  nextChildChunk(reader->context, &header);
  if (reader->context->errorFlags) return 1;
  if (header.position == 0 && !enterContinuationPart(reader, &header)) return kAviEndOfData;

  *kind = chunkKind(header.id, reader->swapped);
  *stream = chunkStreamNumber(header.id, reader->swapped);
  if (idText) fourccToString(header.id, idText);

  if (header.size > *size) return 1;
  if (aviFileSeek(reader->file, header.dataPosition(), 0) != 0) return 1;
  const int64_t count = header.size == 0 ? 0 : aviFileRead(reader->file, buffer, header.size);
  if (count < 0) return 1;
  *size = static_cast<uint32_t>(count);
  return count < static_cast<int64_t>(header.size) ? 1 : 0;
}

int aviin_skip_chunk(ChunkContext* context) {
  if (!context) return 1;
  return aviFileSeek(context->file, context->headerPosition + static_cast<int64_t>(context->size) + 8, 0);
}

int aviin_get_drm_info(AviReader* reader, int32_t n, const uint8_t** data, uint32_t* size) {
  const int32_t index = kindIndexOf(reader, n, kChunkKindVideo);
  if (index < 0) return 1;
  const AviVideoFormat& format = reader->videoFormats[index];
  *data = format.streamData;
  *size = format.streamData ? format.streamDataSize : 0;
  return 0;
}

int aviin_get_subtitle_info(AviReader* reader, int32_t n, AviTextStreamRecord* record) {
  const int32_t index = kindIndexOf(reader, n, kChunkKindTextSubtitle);
  if (index < 0) return 1;
  *record = reader->textSubtitles[index];
  return 0;
}

int aviin_get_chapter_info(AviReader* reader, int32_t n, AviTextStreamRecord* record) {
  const int32_t index = kindIndexOf(reader, n, kChunkKindChapter);
  if (index < 0) return 1;
  *record = reader->chapters[index];
  return 0;
}
