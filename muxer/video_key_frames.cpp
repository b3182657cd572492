#include "muxer/video_key_frames.h"

#include "avi/fourcc.h"
#include "avi/odml_index.h"
#include "platform/file.h"
#include "support/exceptions.h"

#include <memory>
#include <utility>
#include <vector>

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

// The chunks of one video stream as its OpenDML indexes list them, across every RIFF part of the file.
class OpenDmlVideoChunks final : public VideoChunkIndex {
 public:
  OpenDmlVideoChunks(platform::UniqueFd fd, int64_t fileSize, avi::SuperIndex index)
      : fd_(std::move(fd)), walker_(fd_.get(), fileSize, std::move(index)) {}

  // A damaged standard index ends the walk like the end of the index.
  bool next(bool* keyFrame) override {
    avi::IndexedChunk chunk;
    if (walker_.next(chunk) != 1) return false;
    *keyFrame = chunk.keyFrame;
    return true;
  }

 private:
  platform::UniqueFd fd_;
  avi::StandardIndexWalker walker_;
};

[[noreturn]] void throwNoVideoChunks(const std::string& path) {
  throw PemuException("Unable to find video chunks in file : " + path);
}

std::unique_ptr<VideoChunkIndex> openDmlVideoChunks(AviReader* reader, const std::string& path, int32_t stream) {
  int64_t superIndexPosition = 0;
  uint32_t superIndexSize = 0;
  if (aviin_get_super_index_location(reader, stream, &superIndexPosition, &superIndexSize) != 0 ||
      superIndexPosition == 0) {
    return nullptr;
  }
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  const int64_t fileSize = fd.valid() ? platform::sizeOfFile(fd.get()) : -1;
  // The reader found the super index wholly inside the file, so its size is bounded by the file's.
  std::vector<uint8_t> data(superIndexSize);
  if (fileSize < 0 || platform::readFullyAt(fd.get(), data.data(), data.size(), superIndexPosition) !=
                          static_cast<int64_t>(data.size())) {
    return nullptr;
  }
  avi::SuperIndex index;
  std::string error;
  if (!avi::parseSuperIndex(data.data(), data.size(), index, error)) return nullptr;
  return std::make_unique<OpenDmlVideoChunks>(std::move(fd), fileSize, std::move(index));
}

std::unique_ptr<VideoChunkIndex> videoChunkIndex(AviReader* reader, const std::string& path, int32_t stream) {
  if (aviin_has_idx1(reader)) return std::make_unique<Idx1VideoChunks>(reader);
  // A file written with OpenDML indexes only: the stream's own index lists its chunks.
  if (std::unique_ptr<VideoChunkIndex> chunks = openDmlVideoChunks(reader, path, stream)) return chunks;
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
