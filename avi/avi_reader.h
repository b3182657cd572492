#pragma once
// The "aviin" reader: opens AVI files and media files (a "RIFF" or "MRIF" list of form "AVI "), reads their
// header lists into a stream table and one table of records per kind of stream, keeps a copy of the metadata
// chunk, notes where the idx1 index lies and stops at the start of the movi list.
//
// Every size read from the file is checked against its chunk, its list and the file before anything is copied;
// a file that breaks those limits is refused by aviin_open, or makes the getter concerned return 1. Records
// handed out are copies that belong to the caller; the name and data pointers inside them stay the reader's and
// live until aviin_close.

#include "avi/avi_records.h"
#include "avi/fourcc.h"

#include <cstdint>
#include <string>

// Made by aviin_open, released by aviin_close; its inside is the reader's own (avi_reader_state.h).
struct AviReader;

// Opens and reads the headers; null when the file cannot be opened, is not a RIFF or MRIF list of form "AVI ",
// has header lists that break their own sizes, a 20th stream list or a 13th stream of one kind, a video "strf"
// whose header-size field differs from the chunk's size, or no movi list. A movi list with no chunk is accepted
// only when an idx1 index follows it (a finished file without chunks).
// swapped nonzero makes aviin_get_index_entry accept chunk ids whose halves are exchanged (sb00).
// A non-null `refusal` receives why the file was refused, as one line naming the check that refused it (e.g.
// "stream 0: its format header says 40 bytes, its chunk holds 41"), and is emptied by an open that succeeds.
AviReader* aviin_open(const std::string& path, int swapped, std::string* refusal = nullptr);
// Closes the file and releases everything; null is accepted.
void aviin_close(AviReader* reader);

// 0: the number of streams, and of video streams whose list holds a "strd" chunk. 1 for a null reader.
int aviin_get_summary(AviReader* reader, int32_t* streamCount, int32_t* strdVideoCount);
// 0 and the track type of stream n; 1 (and *type unchanged) when n is not a stream number.
int aviin_get_track_type(AviReader* reader, int32_t n, int32_t* type);
// 0, the video record of stream n and its "strh" length (frame count); 1 (outputs unchanged) when n is not a
// stream number. A stream that is not a video stream gives a zeroed record.
int aviin_get_video_format(AviReader* reader, int32_t n, AviVideoFormat* format, uint32_t* length);
// 0 and the audio record of stream n; 1 (output unchanged) when n is not a stream number. A stream that is not
// an audio stream gives a zeroed record.
int aviin_get_audio_format(AviReader* reader, int32_t n, AviAudioFormat* format);
// 0, the bitmap-subtitle record of stream n and its "strh" length; 1 (outputs unchanged) when n is not a
// stream number. A stream that is not a bitmap-subtitle stream gives a zeroed record.
int aviin_get_bitmap_subtitle_format(AviReader* reader, int32_t n, AviVideoFormat* format, uint32_t* length);
// 0 and idx1 entry n: the stream number and kind of its chunk id (-1 and 0 when the id has none), its data size
// and its key flag (16 or 0). 1 (outputs unchanged) when the file has no idx1 chunk or entry n is not wholly in
// the chunk, its list and the file. The file position is the same afterwards.
int aviin_get_index_entry(AviReader* reader, int32_t n, int32_t* stream, int32_t* kind, uint32_t* size,
                          uint32_t* keyFlag);

// 0 and the main header ("avih"); 1 for a null reader.
int aviin_get_main_header(AviReader* reader, AviMainHeader* header);
// 0 and the "strh" fields of stream n; 1 (output unchanged) when n is not a stream number.
int aviin_get_stream_header(AviReader* reader, int32_t n, AviStreamHeader* header);
// 0 and the first value of the "odml" list's first chunk (0 without one); 1 for a null reader.
int aviin_get_odml_total_frames(AviReader* reader, uint32_t* totalFrames);
// 1 when the file has an idx1 chunk, else 0 (also for a null reader).
int aviin_has_idx1(AviReader* reader);
// 0 and the metadata chunk's record (its data the reader's, living until aviin_close); 1 for a null reader.
int aviin_get_metadata(AviReader* reader, AviMetadataBlock* metadata);
// 0 and the number of streams of a kind (kChunkKindVideo, ...); 1 for a null reader or a kind without a table.
int aviin_get_kind_count(AviReader* reader, int32_t kind, int32_t* count);
// 0 and where the data of stream n's OpenDML super index ("indx") lie (0 and 0 when its list holds none wholly
// inside the file); 1 (outputs unchanged) when n is not a stream number.
int aviin_get_super_index_location(AviReader* reader, int32_t n, int64_t* position, uint32_t* size);
