#pragma once
// Walking nested RIFF and LIST lists while reading.
//
// A ChunkContext is one open list; the contexts form a stack through their parent pointers and the innermost one
// is the current list. A walk over a list goes:
//
//   while (!context->errorFlags && !atListEnd(context)) {
//     const uint32_t id = nextChunkHeader(context);  // the file now rests on the child's header
//     ... enter a LIST child with enterList(context, file), read a chunk, or do nothing to skip it ...
//   }
//
// No walk ever reads outside its list: a list never reaches past its parent's end, and once the next child would
// not fit, nextChunkHeader reads nothing and leaves the file at the list's end, so a list that ends the file
// ends cleanly.

#include "avi/avi_file.h"

#include <cstdint>

// Bits of ChunkContext::errorFlags.
enum : uint32_t {
  kChunkReadError = 1,    // a read failed or ended early
  kChunkSeekError = 2,    // a seek failed
  kChunkFormatError = 4,  // the bytes are not what the list must hold (set by the reader)
};

struct ChunkContext {
  ChunkContext* parent;  // null at the outermost level
  AviFile* file;
  int64_t headerPosition;  // where the list's "RIFF", "MRIF" or "LIST" FourCC begins
  uint64_t size;           // the list's 32-bit size field
  int64_t cursor;          // where the header of the next child begins
  uint32_t id;             // "RIFF", "MRIF" or "LIST"
  uint32_t listType;       // e.g. "hdrl"
  uint32_t errorFlags;     // failures ORed in, never cleared
  int32_t depth;           // 1 at the outermost level
  int64_t end;             // headerPosition + 8 + size, but never past the parent's end
};

// The header of a child chunk as nextChildChunk found it.
struct ChunkHeader {
  int64_t position;  // where the child's FourCC begins
  uint32_t id;
  uint32_t size;
  int64_t dataPosition() const { return position + 8; }
};

// Reads id, size and list type at the current position and makes the context of that list, with the cursor
// after them. Null when a read fails or memory is short.
ChunkContext* enterList(ChunkContext* parent, AviFile* file);
// Discards the innermost context and returns its parent.
ChunkContext* leaveList(ChunkContext* context);
// Discards the context and all its ancestors.
void freeChunkContexts(ChunkContext* context);
// 1 when the file position is at or beyond the list's end minus 8 (so a list of 12 bytes or less is at its end
// as soon as it is entered), else 0.
int atListEnd(ChunkContext* context);
// The id of the next child: the file is left at the child's header and the cursor moves past the child (its
// size rounded up to even, plus 8). When no further child header fits inside the list, nothing is read, the file
// is left at the cursor and the result is 0. Read and seek failures go into the error flags.
uint32_t nextChunkHeader(ChunkContext* context);
// As nextChunkHeader, also giving the child's position and size; *header is zeroed when the result is 0.
uint32_t nextChildChunk(ChunkContext* context, ChunkHeader* header);
// Reads three 32-bit values at the current position (a chunk's id, size and first data word, or a list's id,
// size and type), ORs a failed or short read into *err and seeks back to where it started.
void peekChunkHeader(AviFile* file, uint32_t* id, uint32_t* size, uint32_t* type, uint32_t* err);
