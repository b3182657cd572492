#pragma once
// Lays out one media file: RIFF "AVI " with the header list, the metadata list (one "MTDA" per metadata file), the
// menu chunk file copied unchanged, and the movie data; "AVIX" parts continue the movie data once a part would
// pass the part size limit. Each part ends with the standard indexes of its streams (OpenDML output) inside its
// movie list, and the first part with the legacy idx1 after it. The header list is written again at the end with
// the stream lengths, buffer sizes and super indexes.

#include "avi/odml_index.h"
#include "joindle/output/header_lists.h"
#include "joindle/output/output_file.h"
#include "joindle/output/part_index.h"
#include "joindle/sources/source_stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace joindle {

struct AviLayout {
  bool openDml = true;
  uint64_t partSizeLimit = 1ull << 30;
  uint32_t superIndexCapacity = 64;
};

class AviWriter {
 public:
  // `streams` are the output streams in order; stream 0 is the video stream.
  AviWriter(OutputFile& file, std::vector<StreamDescription> streams, AviLayout layout);

  void begin(const std::vector<std::string>& metadataFiles, const std::string& headerChunkFile);

  // Call before writing a chunk of `size` bytes for `stream`: starts the next part when this chunk would pass the
  // limit. Throws when the output cannot take it.
  void prepareChunk(size_t stream, uint32_t size);
  // The id of a chunk of `stream` with the given kind letters.
  uint32_t chunkId(size_t stream, const std::array<char, 2>& suffix) const;
  // Records a chunk whose header was written at `headerPosition`.
  void recordChunk(size_t stream, uint32_t id, uint64_t headerPosition, uint32_t size, bool keyFrame);

  // The stream descriptions, for formats that are completed once the data are written.
  std::vector<StreamDescription>& streams() { return streams_; }
  // Ends the last part and writes the final header list.
  void finish();

  uint32_t videoFrames() const { return totals_.empty() ? 0 : totals_[0].chunks; }
  uint32_t chunkCount(size_t stream) const { return totals_[stream].chunks; }
  uint64_t streamBytes(size_t stream) const { return totals_[stream].bytes; }
  uint32_t largestChunk(size_t stream) const { return totals_[stream].largest; }
  size_t partCount() const { return parts_; }

 private:
  // What a stream has written: over the whole file, and in the current part (reset when a part ends).
  struct StreamTotals {
    uint32_t chunks = 0, largest = 0;
    uint64_t bytes = 0;
    uint64_t partDuration = 0;
    uint32_t partEntries = 0;
  };

  uint64_t indexBytesWith(size_t stream) const;
  uint32_t ticks(size_t stream, uint32_t size) const;
  void beginPart();
  void endPart();
  void writeStandardIndex(size_t stream);
  void writeIdx1();
  void writeMetadataList(const std::vector<std::string>& files);
  void copyHeaderChunk(const std::string& path);
  AviMainHeader mainHeader() const;
  std::vector<uint8_t> headerList() const;

  OutputFile& file_;
  std::vector<StreamDescription> streams_;
  AviLayout layout_;
  std::vector<avi::SuperIndex> superIndexes_;
  std::vector<StreamTotals> totals_;
  uint64_t headerListPosition_ = 0;
  size_t headerListSize_ = 0;
  size_t parts_ = 0;
  uint64_t partStart_ = 0;
  uint64_t moviListType_ = 0;  // position of the "movi" list type of the current part
  PartIndex entries_;          // the chunks of the current part
};

}  // namespace joindle
