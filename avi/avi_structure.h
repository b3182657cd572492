#pragma once
// The structure of an AVI file as a copier of its streams needs it: the stream lists of the first RIFF part with
// their raw chunks, where the movie data lie (the "movi" list of the "AVI " part and of every "AVIX" part after
// it) and where the legacy index lies. Tolerant of what a copier can live with: chunks cut off by the end of
// their list are read as far as they go, and whatever follows the last "AVIX" part (a media file's "menu" RIFF,
// further titles) is not looked at.

#include "avi/avi_records.h"
#include "avi/odml_index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avi {

// One "strl" list: its chunks as they are.
struct StreamListChunks {
  bool headerSeen = false;  // a "strh" chunk of at least 48 bytes was there
  AviStreamHeader header{};
  std::vector<uint8_t> format;     // "strf" data
  uint32_t formatChunkSize = 0;    // the "strf" chunk's size field: more than format's size when the list cuts it
  std::vector<uint8_t> extraData;  // "strd" data
  std::vector<uint8_t> name;       // "strn" data
  std::optional<SuperIndex> superIndex;
};

// What a stream list holds as a copier of its stream takes it: a stream header and a format of its kind's size (a
// bitmap info header for video and bitmap subtitles, a wave format for audio); anything else is no stream to copy.
enum class StreamListKind { Other, Video, Audio, Subtitle };
StreamListKind kindOfStreamList(const StreamListChunks& list);

// A movie data list: where its "movi" FourCC lies and where its data end.
struct MoviRange {
  uint64_t listTypePosition = 0;
  uint64_t end = 0;
};

struct AviStructure {
  std::vector<StreamListChunks> streams;
  std::vector<MoviRange> movies;
  uint64_t idx1DataPosition = 0;
  uint32_t idx1Entries = 0;  // 0 when there is no idx1 or it fits none of the offset bases
  uint64_t idx1OffsetBase = 0;
};

enum class StructureProblem {
  None,
  NotAvi,                // no RIFF or MRIF list of form "AVI " at the start
  HeaderListTooLarge,    // a header list beyond what is read into memory
  HeaderListUnreadable,  // the header list could not be read
  TooManyStreams,        // more stream lists than two-digit chunk ids can name
  BadSuperIndex,         // a stream's "indx" is damaged (the detail says how)
  NoHeaderList,
  NoMovieData,
};

// Reads the structure of the file open on `fd` (of `fileSize` bytes), of the RIFF form that begins at `start`
// (a later title of a media file) and its "AVIX" parts. On a problem the structure is incomplete; `detail` then
// describes a damaged super index.
StructureProblem readAviStructure(int fd, int64_t fileSize, AviStructure& structure, std::string& detail,
                                  uint64_t start = 0);

// The first video stream of an AVI form (at `start`) and its frames: what its stream header announces, and how
// many of its chunks the movie data hold wholly inside their lists and the file. A file cut short holds fewer.
struct VideoFrameCount {
  int stream = -1;         // its number among the stream lists; -1 when the form has no video stream
  uint32_t announced = 0;  // the length its "strh" gives
  uint64_t present = 0;
};
// Nothing when the form's structure cannot be read. The count stops once it reaches `enough`, for a caller that
// asks only whether the file holds a frame at all.
std::optional<VideoFrameCount> countVideoFrames(int fd, int64_t fileSize, uint64_t start = 0,
                                                uint64_t enough = UINT64_MAX);

// Walks the chunk headers of the movie data lists in order, descending into "rec " lists; a chunk cut off by the
// end of its list or of the file is left out.
class MoviChunkWalker {
 public:
  struct Chunk {
    uint8_t id[4];
    uint64_t dataPosition;
    uint32_t size;
  };
  MoviChunkWalker(int fd, int64_t fileSize, std::vector<MoviRange> movies);
  // True with the next chunk, false at the end (or where a header cannot be read).
  bool next(Chunk& chunk);

 private:
  int fd_;
  uint64_t fileSize_;
  std::vector<MoviRange> movies_;
  size_t movie_ = 0;
  uint64_t position_ = 0;
  std::vector<uint64_t> ends_;  // ends of the open lists, innermost last
};

}  // namespace avi
