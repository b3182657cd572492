#pragma once
// The inside of an AviReader, shared by the reader's own files (and its tests); callers use the aviin_ functions.

#include "avi/avi_file.h"
#include "avi/avi_reader.h"
#include "avi/avi_records.h"
#include "avi/chunk_context.h"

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

  // Why aviin_open refuses the file: the first failed check says it, later ones keep it.
  std::string refusal;
  // The reader's own copies that the records point to.
  std::vector<std::unique_ptr<uint8_t[]>> ownedBlocks;
  std::vector<uint8_t> metadataBytes;
  // The idx1 entries, loaded on the first aviin_get_index_entry call.
  bool indexLoaded = false;
  bool indexUsable = false;
  std::vector<uint8_t> indexBytes;
};

// Notes why the file is refused unless an earlier check said so already; gives false, for the failing path.
bool refuseFile(AviReader& reader, std::string reason);
