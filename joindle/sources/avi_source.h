#pragma once
// AVI and media files as sources: the stream lists of the first RIFF part, where the movie data lies (the "movi"
// list of the "AVI " part and of every "AVIX" part after it), and the indexes that say where each stream's chunks
// are. A media file's own additions (the PMDT and PMNU lists, the appended "menu" RIFF, further titles) are never
// copied: only chunks of the selected streams are read.

#include "avi/avi_structure.h"
#include "avi/odml_index.h"
#include "joindle/sources/read_cache.h"
#include "joindle/sources/source_stream.h"
#include "platform/file.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace joindle {

struct AviSourceStreamInfo {
  int number = 0;       // position among the file's stream lists, as its chunk ids count
  bool usable = false;  // a video, audio or bitmap-subtitle stream
  StreamDescription description;
  std::optional<avi::SuperIndex> superIndex;
};

using avi::MoviRange;

class AviSourceFile : public std::enable_shared_from_this<AviSourceFile> {
 public:
  // Reads the structure of the file. Throws JoindleError when it is no AVI file or its headers are damaged.
  static std::shared_ptr<const AviSourceFile> open(const std::string& path);

  const std::string& path() const { return path_; }
  const std::vector<AviSourceStreamInfo>& streams() const { return streams_; }
  // The stream at position `index` of streams(), opened with a descriptor of its own. Throws JoindleError
  // (avi::unplayableStreamMessage) when its headers hold a value that no player can use.
  std::unique_ptr<SourceStream> openStream(size_t index) const;

  // The pieces the chunk cursors work from.
  int64_t fileSize() const { return fileSize_; }
  const std::vector<MoviRange>& movies() const { return structure_.movies; }
  bool hasUsableIdx1() const { return structure_.idx1Entries > 0; }
  uint64_t idx1DataPosition() const { return structure_.idx1DataPosition; }
  uint32_t idx1Entries() const { return structure_.idx1Entries; }
  uint64_t idx1OffsetBase() const { return structure_.idx1OffsetBase; }
  // The block reader the file's streams share.
  ReadCache& cache() const { return *cache_; }

 private:
  AviSourceFile() = default;
  void readStructure(int fd);
  void describeStreams();
  void refuseDamagedFormat(const avi::StreamListChunks& list, int number) const;

  std::string path_;
  int64_t fileSize_ = 0;
  avi::AviStructure structure_;
  platform::UniqueFd cacheFd_;
  std::unique_ptr<ReadCache> cache_;
  std::vector<AviSourceStreamInfo> streams_;
};

}  // namespace joindle
