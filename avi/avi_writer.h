#pragma once
// The AVI writer: files whose streams are bitmap-subtitle streams (one "sb" chunk per Quib packet).
//
// A caller creates a writer, adds its streams, writes its chunks and closes the writer. The header lists are
// written just before the first chunk and once more, with their final values, at close; both have the same
// length, so the movi list never moves. The idx1 index is written at close. No OpenDML index chunks and no
// "AVIX" parts are written: a file stays one RIFF list, and a chunk that would take it past 4 GiB is refused.

#include "avi/avi_records.h"

#include <cstdint>
#include <string>

struct AviWriter;

// Flag bits of AviWriterWriteChunk.
enum : uint32_t {
  kAviChunkKeyFrame = 1,  // index flags 0x10
  kAviChunkDd = 2,        // a "dd" chunk: index flags +0x100, the stream's length does not grow
  kAviChunkDb = 4,        // a "db" chunk
};

// At most this many chunks per file: each one has its idx1 entry.
inline constexpr uint32_t kAviWriterMaxIndexEntries = 1872000;

// append 0 replaces any file of that name; nonzero writes after the existing contents. openDml is accepted and
// has no effect. Null when the file cannot be opened ("Failed to open file: <path>\n" is then printed).
// Nothing is written before the first chunk (or close).
AviWriter* AviWriterCreate(const std::string& path, int openDml, int append);
// Adds a bitmap-subtitle stream described by a copy of *description (and of its name) and sets *streamNumber to
// its number (0 for the first). 1, with *streamNumber -1, for a 13th description (and every later one), once
// chunks have been written, or when memory is short.
int AviWriterAddSubtitleStream(AviWriter* writer, int32_t* streamNumber, const AviStreamDescription* description);
// Appends one chunk of size bytes to the movi list (one zero pad byte follows an odd size) with its idx1 entry.
// 1 when a write fails, when the header lists could not be written, for an unknown stream number, and, with
// nothing written, when the file would grow past what 32-bit RIFF sizes hold or the index is full.
int AviWriterWriteChunk(AviWriter* writer, int32_t stream, uint32_t flags, const void* data, uint32_t size);
// Finishes the file (header lists with the final stream lengths and buffer sizes, movi size, idx1, RIFF size;
// a file without chunks still gets its headers, an empty movi list and an empty idx1), closes it and releases
// the writer: 0, or 1 when any part of the file could not be written. Null gives 0.
int AviWriterClose(AviWriter* writer);
