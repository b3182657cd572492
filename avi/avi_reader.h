#pragma once
// The "aviin" reader: opens AVI files and media files (a "RIFF" or "MRIF" list of form "AVI "), reads their
// header lists into a stream table and one table of records per kind of stream, keeps a copy of the metadata
// chunk, notes where the idx1 index lies and stops at the start of the movi list.
//
// Every size read from the file is checked against its chunk, its list and the file before anything is copied;
// a file that breaks those limits is refused by aviin_open, or makes the getter concerned return 1. Records
// handed out are copies that belong to the caller; the name and data pointers inside them stay the reader's and
// live until aviin_close.

#include "avi/avi_file.h"
#include "avi/avi_records.h"
#include "avi/chunk_context.h"
#include "avi/fourcc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One stream of the file, in the order of the "strl" lists.
struct AviStreamEntry {
  AviStreamHeader header;  // the stream's "strh" fields
  int32_t kind;            // track type: kChunkKindUnknown, ...Audio, ...Video, ...TextSubtitle,
                           // ...BitmapSubtitle or ...Chapter
  int32_t kindIndex;       // index into the record table of that kind; -1 for an unknown kind
  // Where the data of the stream's OpenDML super index ("indx") lies, for callers that walk the chunks of a file
  // without idx1; 0 and 0 when the stream list holds none wholly inside the file.
  int64_t superIndexPosition;
  uint32_t superIndexSize;
};

// Made by aviin_open, released by aviin_close. Callers may read the fields directly.
struct AviReader {
  AviFile* file = nullptr;
  // The innermost open list: after a successful open the movi list, whose parent is the outermost list, with
  // the file resting on the first chunk of the movi list.
  ChunkContext* context = nullptr;
  AviMainHeader mainHeader = {};
  uint32_t odmlTotalFrames = 0;  // first value of the "odml" list's first chunk; 0 without one

  AviVideoFormat videoFormats[kAviMaxRecordsPerKind] = {};
  int32_t videoCount = 0;
  AviAudioFormat audioFormats[kAviMaxRecordsPerKind] = {};
  int32_t audioCount = 0;
  AviTextStreamRecord textSubtitles[kAviMaxRecordsPerKind] = {};
  int32_t textSubtitleCount = 0;
  AviVideoFormat bitmapSubtitleFormats[kAviMaxRecordsPerKind] = {};  // no name and no stream data
  int32_t bitmapSubtitleCount = 0;
  AviTextStreamRecord chapters[kAviMaxRecordsPerKind] = {};
  int32_t chapterCount = 0;

  AviStreamEntry streams[kAviMaxStreams] = {};
  int32_t streamCount = 0;

  AviMetadataBlock metadata = {};
  int32_t swapped = 0;       // the option given to aviin_open
  int64_t idx1Position = 0;  // of the idx1 chunk's header; 0 when the file has none
  int64_t outerListEnd = 0;  // where the outermost list ends (idx1 entries past it do not count)

  // The reader's own copies that the records point to.
  std::vector<std::unique_ptr<uint8_t[]>> ownedBlocks;
  std::vector<uint8_t> metadataBytes;
  // The idx1 entries, loaded on the first aviin_get_index_entry call.
  bool indexLoaded = false;
  bool indexUsable = false;
  std::vector<uint8_t> indexBytes;
};

// Opens and reads the headers; null when the file cannot be opened, is not a RIFF or MRIF list of form "AVI ",
// has header lists that break their own sizes, a 20th stream list or a 13th stream of one kind, a video "strf"
// whose header-size field differs from the chunk's size, or no movi list. A movi list with no chunk is accepted
// only when an idx1 index follows it (a finished file without chunks).
// swapped nonzero makes aviin_get_index_entry accept chunk ids whose halves are exchanged (sb00).
AviReader* aviin_open(const std::string& path, int swapped);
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
