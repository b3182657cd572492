#include "muxer/video_key_frames.h"

#include "avi/fourcc.h"
#include "support/exceptions.h"

#include <memory>

namespace {

// The video chunks of a file one after another, in stream order.
class VideoChunkIndex {
 public:
  virtual ~VideoChunkIndex() = default;
  // True with the next chunk's key flag; false when the index has no further video chunk.
  virtual bool next(bool* keyFrame) = 0;
};

// The video chunks as the idx1 index lists them.
class Idx1VideoChunks final : public VideoChunkIndex {
 public:
  explicit Idx1VideoChunks(AviReader* reader) : reader_(reader) {}

  bool next(bool* keyFrame) override {
    int32_t stream = 0, kind = 0;
    uint32_t size = 0, keyFlag = 0;
    while (aviin_get_index_entry(reader_, entry_++, &stream, &kind, &size, &keyFlag) == 0) {
      if (kind != kChunkKindVideo) continue;
      *keyFrame = keyFlag != 0;
      return true;
    }
    return false;
  }

 private:
  AviReader* reader_;
  int32_t entry_ = 0;
};

[[noreturn]] void throwNoVideoChunks(const std::string& path) {
  throw PemuException("Unable to find video chunks in file : " + path);
}

std::unique_ptr<VideoChunkIndex> videoChunkIndex(AviReader* reader, const std::string& path, int32_t /*stream*/) {
  if (reader->idx1Position != 0) return std::make_unique<Idx1VideoChunks>(reader);
  throwNoVideoChunks(path);
}

}  // namespace

int32_t findStartKeyFrame(AviReader* reader, const std::string& path, int32_t stream, int32_t frame,
                          uint32_t frameCount) {
  if (frameCount == 0) return frame;
  std::unique_ptr<VideoChunkIndex> chunks = videoChunkIndex(reader, path, stream);
  for (uint32_t count = 0; count < frameCount; ++count) {
    bool keyFrame = false;
    if (!chunks->next(&keyFrame)) throwNoVideoChunks(path);
    if (keyFrame && static_cast<int64_t>(count) >= frame) return static_cast<int32_t>(count);
  }
  return frame;
}
