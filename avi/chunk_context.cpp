/*
 * Walks the chunks of a RIFF file one list at a time, over a heap-allocated stack of open lists.
 * enterList pushes the list whose header lies at the file position, and leaveList pops it. In
 * between, nextChildChunk seeks to the list's own cursor first, so whatever the caller read or
 * entered since the last child does not disturb the walk.
 */
#include "avi/chunk_context.h"

#include <algorithm>
#include <new>

namespace {

// Widened before the addition, so 5 gives 6 and 0xFFFFFFFF gives 0x100000000 instead of wrapping
// to 0.
int64_t evenSize(uint32_t size) { return static_cast<int64_t>(size) + (size & 1); }

}  // namespace

ChunkContext* enterList(ChunkContext* parent, AviFile* file) {
  const int64_t headerPosition = aviFileTell(file);
  uint8_t header[12];
  if (headerPosition < 0 || aviFileRead(file, header, sizeof header) != sizeof header) return nullptr;
  auto* context = new (std::nothrow) ChunkContext{};
  if (!context) return nullptr;
  context->parent = parent;
  context->file = file;
  context->headerPosition = headerPosition;
  context->id = getLe32(header);
  context->size = getLe32(header + 4);
  context->listType = getLe32(header + 8);
  context->cursor = headerPosition + 12;
  context->depth = parent ? parent->depth + 1 : 1;
  context->end = headerPosition + 8 + static_cast<int64_t>(context->size);
  // Keeps the walk out of the parent's siblings: a child at 900 claiming 500 bytes would end at
  // 1408, but in a parent ending at 1000 it ends there.
  if (parent) context->end = std::min(context->end, parent->end);
  return context;
}

ChunkContext* leaveList(ChunkContext* context) {
  if (!context) return nullptr;
  ChunkContext* parent = context->parent;
  delete context;
  return parent;
}

void freeChunkContexts(ChunkContext* context) {
  while (context) context = leaveList(context);
}

int atListEnd(ChunkContext* context) { return aviFileTell(context->file) >= context->end - 8 ? 1 : 0; }

uint32_t nextChildChunk(ChunkContext* context, ChunkHeader* header) {
  *header = ChunkHeader{};
  const int64_t position = context->cursor;
  if (aviFileSeek(context->file, position, 0) != 0) {
    context->errorFlags |= kChunkSeekError;
    return 0;
  }
  if (position + 8 > context->end) return 0;
  uint8_t bytes[8];
  if (aviFileRead(context->file, bytes, sizeof bytes) != sizeof bytes) {
    context->errorFlags |= kChunkReadError;
    return 0;
  }
  // The read moved the file 8 bytes on, while enterList expects to start at the child's header.
  if (aviFileSeek(context->file, position, 0) != 0) context->errorFlags |= kChunkSeekError;
  header->position = position;
  header->id = getLe32(bytes);
  header->size = getLe32(bytes + 4);
  context->cursor = position + 8 + evenSize(header->size);
  // A child whose id is four zero bytes also returns 0; its nonzero header->position tells it from
  // the end of the list.
  return header->id;
}

uint32_t nextChunkHeader(ChunkContext* context) {
  ChunkHeader header;
  return nextChildChunk(context, &header);
}

void peekChunkHeader(AviFile* file, uint32_t* id, uint32_t* size, uint32_t* type, uint32_t* err) {
  const int64_t start = aviFileTell(file);
  uint8_t bytes[12] = {};
  const int64_t count = aviFileRead(file, bytes, sizeof bytes);
  if (count != sizeof bytes) *err |= 1;
  *id = getLe32(bytes);
  *size = getLe32(bytes + 4);
  *type = getLe32(bytes + 8);
  if (start < 0 || aviFileSeek(file, start, 0) != 0) *err |= 1;
}
