#pragma once
// Reader operations for callers that walk the movie data itself (the certification checker): the data chunks in
// file order, across the RIFF "AVIX" continuation parts of an OpenDML file, skipping a chunk, and the stream
// records that the reader fills when it opens a file (the stream data of a video stream, text-subtitle and
// chapter records). Results follow the reader: 0 success, 1 failure, and kAviEndOfData for the end of the data.

#include "avi/avi_reader.h"
#include "avi/avi_records.h"
#include "avi/chunk_context.h"

#include <cstdint>

inline constexpr int kAviEndOfData = 3;

// The next data chunk of the movie list: its kind (chunkKind), its stream number (chunkStreamNumber, -1 when
// the id has no digits), both read with the reader's open option, its id as four characters and a NUL when
// idText is not null, and its data. On entry *size is the buffer's capacity; on success it is the number of
// bytes read. 1 when a read fails or ends early, when the file's structure cannot be read, or when the chunk is
// larger than the capacity (then *size is unchanged and the chunk is not read). kAviEndOfData at the end of the
// last movie list: when the list is exhausted, the walk goes on in the movie list of a following RIFF "AVIX"
// part; any other structure after it ends the data.
int aviin_read_next_chunk(AviReader* reader, int32_t* kind, int32_t* stream, uint8_t* buffer, uint32_t* size,
                          char* idText);

// Moves the file to the end of the context's list (its header position + its size + 8): 0, or 1 when the seek
// fails.
int aviin_skip_chunk(ChunkContext* context);

// 0, the "strd" data of video stream n and its size (null and 0 when it has none). 1 (outputs unchanged) when n
// is not a stream number or stream n is not a video stream.
int aviin_get_drm_info(AviReader* reader, int32_t n, const uint8_t** data, uint32_t* size);
// 0 and the text-subtitle record of stream n; 1 (output unchanged) when n is not a stream number or stream n is
// not a text-subtitle stream.
int aviin_get_subtitle_info(AviReader* reader, int32_t n, AviTextStreamRecord* record);
// 0 and the chapter record of stream n; 1 (output unchanged) when n is not a stream number or stream n is not a
// chapter stream.
int aviin_get_chapter_info(AviReader* reader, int32_t n, AviTextStreamRecord* record);
