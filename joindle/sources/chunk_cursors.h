#pragma once
// The ways to find one stream's chunks in an AVI file: its legacy index (idx1), its OpenDML standard indexes, or,
// where no index covers a part of the file, a walk over the chunk headers of the movie data lists.

#include "avi/odml_index.h"
#include "joindle/sources/avi_source.h"
#include "joindle/sources/key_frames.h"
#include "joindle/sources/source_stream.h"

#include <memory>
#include <vector>

namespace joindle {

// True when the chunk id names `streamNumber` with a two-letter kind that belongs to `kind` (also in the swapped
// form some writers use, "dc00"); `suffix` receives the kind letters.
bool chunkIdMatches(const uint8_t* id, int streamNumber, StreamKind kind, std::array<char, 2>& suffix);

std::unique_ptr<ChunkCursor> makeIdx1Cursor(int fd, const AviSourceFile& file, int streamNumber, StreamKind kind);

// Walks the chunk headers of `movies` in order, descending into "rec " lists. No index tells which video chunks are
// key frames: their data do (an I-VOP, a short-header I-picture, a codec-311 key picture).
std::unique_ptr<ChunkCursor> makeMoviWalkCursor(int fd, int64_t fileSize, std::vector<MoviRange> movies,
                                                int streamNumber, StreamKind kind, VideoCoding coding);

// `path` names the file in the message of a damaged index entry.
std::unique_ptr<ChunkCursor> makeStandardIndexCursor(int fd, const std::string& path, int64_t fileSize,
                                                     avi::SuperIndex index, StreamKind kind);

// The chunks of `first`, then those of `second`.
std::unique_ptr<ChunkCursor> chainCursors(std::unique_ptr<ChunkCursor> first, std::unique_ptr<ChunkCursor> second);

}  // namespace joindle
