/*
 * Gives the reader of a stream one pull loop whatever the source of the positions: each next()
 * fills the caller's SourceChunk with the next chunk of that stream and returns true, or returns
 * false at the end. The idx1 and movie-walk cursors see the chunks of several streams mixed
 * together and pick theirs with chunkIdMatches, while the OpenDML cursor follows an index that
 * belongs to one stream. Positions taken from an index pass requireChunkInsideFile before they are
 * handed out. Cursors move forward only, so a second pass needs a new one.
 */
#include "joindle/sources/chunk_cursors.h"

#include "avi/idx1.h"
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/sources/damaged_chunk.h"
#include "platform/file.h"

#include <algorithm>
#include <utility>

namespace joindle {

namespace {

// The kind of stream whose chunks carry these letters.
bool suffixBelongsTo(uint8_t a, uint8_t b, StreamKind kind) {
  switch (avi::dataChunkKind(static_cast<char>(a), static_cast<char>(b))) {
    case avi::DataChunkKind::Video:
      return kind == StreamKind::Video;
    case avi::DataChunkKind::Audio:
      return kind == StreamKind::Audio;
    case avi::DataChunkKind::Subtitle:
      return kind == StreamKind::Subtitle;
    case avi::DataChunkKind::None:
      break;
  }
  return false;
}

// At 16 bytes an entry, a full block is 65536 bytes.
constexpr size_t kIdx1EntriesPerBlock = 4096;

class Idx1Cursor : public ChunkCursor {
 public:
  Idx1Cursor(int fd, const AviSourceFile& file, int streamNumber, StreamKind kind)
      : fd_(fd),
        position_(static_cast<int64_t>(file.idx1DataPosition())),
        entriesLeft_(file.idx1Entries()),
        base_(file.idx1OffsetBase()),
        fileSize_(static_cast<uint64_t>(file.fileSize())),
        path_(file.path()),
        stream_(streamNumber),
        kind_(kind) {}

  bool next(SourceChunk& chunk) override {
    for (;;) {
      // Both are 0 at first, so the first call loads a block too. 5000 entries arrive as a block
      // of 4096 and one of 904.
      if (used_ == block_.size()) {
        if (entriesLeft_ == 0) return false;
        const uint32_t count = std::min<uint32_t>(entriesLeft_, kIdx1EntriesPerBlock);
        block_.resize(size_t{count} * 16);
        // A short read throws instead of ending the loop, so a truncated index is not mistaken for
        // the end of the stream.
        if (platform::readFullyAt(fd_, block_.data(), block_.size(), position_) !=
            static_cast<int64_t>(block_.size())) {
          throw JoindleError("The idx1 index could not be read");
        }
        position_ += static_cast<int64_t>(block_.size());
        entriesLeft_ -= count;
        used_ = 0;
      }
      const uint8_t* entry = block_.data() + used_;
      used_ += 16;
      if (!chunkIdMatches(entry, stream_, kind_, chunk.suffix)) continue;
      const Idx1Record record = decodeIdx1Entry(entry);
      // The entry's offset leads to the chunk's 8-byte header, not its data: with base 2048 and
      // offset 4 the header is at 2052 and the data at 2060.
      const uint64_t headerPosition = base_ + record.offset;
      chunk.dataPosition = headerPosition + 8;
      chunk.size = record.size;
      chunk.id = record.id;
      // Only video depends on the index flag; chunks of the other kinds all count as key frames.
      chunk.keyFrame = kind_ != StreamKind::Video || (record.flags & kIndexKeyFrame) != 0;
      chunk.hasHeader = true;
      // Runs after the stream filter, so a damaged entry of another stream does not stop this one.
      requireChunkInsideFile(path_, fileSize_, chunk.id, chunk.dataPosition, chunk.size, "the idx1 index");
      return true;
    }
  }

 private:
  int fd_;
  int64_t position_;
  uint32_t entriesLeft_;
  uint64_t base_;
  uint64_t fileSize_;
  std::string path_;
  int stream_;
  StreamKind kind_;
  std::vector<uint8_t> block_;
  size_t used_ = 0;
};

class MoviWalkCursor : public ChunkCursor {
 public:
  MoviWalkCursor(int fd, int64_t fileSize, std::vector<MoviRange> movies, int streamNumber, StreamKind kind,
                 VideoCoding coding)
      : fd_(fd), walker_(fd, fileSize, std::move(movies)), stream_(streamNumber), kind_(kind), coding_(coding) {}

  bool next(SourceChunk& chunk) override {
    avi::MoviChunkWalker::Chunk found;
    while (walker_.next(found)) {
      if (!chunkIdMatches(found.id, stream_, kind_, chunk.suffix)) continue;
      chunk.id = getLe32(found.id);
      chunk.dataPosition = found.dataPosition;
      chunk.size = found.size;
      chunk.hasHeader = true;
      // The kind is tested first, so audio and subtitle chunks cost no extra read.
      chunk.keyFrame = kind_ != StreamKind::Video || isKeyFrame(found);
      return true;
    }
    return false;
  }

 private:
  bool isKeyFrame(const avi::MoviChunkWalker::Chunk& found) {
    // A chunk shorter than the probe is read only to its own end, which keeps the next chunk's
    // bytes out of the key frame test.
    probe_.resize(std::min<size_t>(found.size, kKeyFrameProbeBytes));
    if (platform::readFullyAt(fd_, probe_.data(), probe_.size(), static_cast<int64_t>(found.dataPosition)) !=
        static_cast<int64_t>(probe_.size())) {
      throw JoindleError("Unable to read a video chunk");
    }
    return isKeyFrameData(probe_.data(), probe_.size(), coding_);
  }

  int fd_;
  avi::MoviChunkWalker walker_;
  int stream_;
  StreamKind kind_;
  VideoCoding coding_;
  std::vector<uint8_t> probe_;
};

class StandardIndexCursor : public ChunkCursor {
 public:
  StandardIndexCursor(int fd, std::string path, int64_t fileSize, avi::SuperIndex index, StreamKind kind)
      : chunkId_(index.chunkId),
        fileSize_(static_cast<uint64_t>(fileSize)),
        path_(std::move(path)),
        walker_(fd, fileSize, std::move(index)),
        kind_(kind) {}

  bool next(SourceChunk& chunk) override {
    avi::IndexedChunk entry;
    const int result = walker_.next(entry);
    // Negative means damage, 0 the end of the index, and a positive result a filled entry.
    if (result < 0) throw JoindleError("The OpenDML index is damaged: " + walker_.error());
    if (result == 0) return false;
    requireChunkInsideFile(path_, fileSize_, chunkId_, entry.dataPosition, entry.size, "the OpenDML index");
    chunk.id = chunkId_;
    chunk.dataPosition = entry.dataPosition;
    chunk.size = entry.size;
    chunk.keyFrame = kind_ != StreamKind::Video || entry.keyFrame;
    chunk.hasHeader = true;
    // The id is little-endian, so the kind letters are its upper two bytes: "01wb" is 0x62773130,
    // giving 'w' from bits 16 to 23 and 'b' from the top byte.
    chunk.suffix = {static_cast<char>((chunkId_ >> 16) & 0xFF), static_cast<char>(chunkId_ >> 24)};
    return true;
  }

 private:
  // Declared before walker_, and so initialised first: the id is read before the index is moved
  // into the walker.
  uint32_t chunkId_;
  uint64_t fileSize_;
  std::string path_;
  avi::StandardIndexWalker walker_;
  StreamKind kind_;
};

class ChainedCursor : public ChunkCursor {
 public:
  ChainedCursor(std::unique_ptr<ChunkCursor> first, std::unique_ptr<ChunkCursor> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  bool next(SourceChunk& chunk) override {
    if (first_ && first_->next(chunk)) return true;
    // Frees the finished cursor with its buffers and keeps later calls from asking it again.
    first_.reset();
    return second_->next(chunk);
  }

 private:
  std::unique_ptr<ChunkCursor> first_;
  std::unique_ptr<ChunkCursor> second_;
};

}  // namespace

bool chunkIdMatches(const uint8_t* id, int streamNumber, StreamKind kind, std::array<char, 2>& suffix) {
  int number = 0;
  std::array<char, 2> letters{};
  if (!avi::splitStreamChunkId(id, number, letters) || number != streamNumber) return false;
  if (!suffixBelongsTo(static_cast<uint8_t>(letters[0]), static_cast<uint8_t>(letters[1]), kind)) return false;
  // Written only on a match, so entries that are passed over leave the caller's suffix as it was.
  suffix = letters;
  return true;
}

// The cursor copies what it needs from `file`, but borrows `fd` without closing it: the descriptor
// must stay open as long as the cursor is used.
std::unique_ptr<ChunkCursor> makeIdx1Cursor(int fd, const AviSourceFile& file, int streamNumber, StreamKind kind) {
  return std::make_unique<Idx1Cursor>(fd, file, streamNumber, kind);
}

std::unique_ptr<ChunkCursor> makeMoviWalkCursor(int fd, int64_t fileSize, std::vector<MoviRange> movies,
                                                int streamNumber, StreamKind kind, VideoCoding coding) {
  return std::make_unique<MoviWalkCursor>(fd, fileSize, std::move(movies), streamNumber, kind, coding);
}

std::unique_ptr<ChunkCursor> makeStandardIndexCursor(int fd, const std::string& path, int64_t fileSize,
                                                     avi::SuperIndex index, StreamKind kind) {
  return std::make_unique<StandardIndexCursor>(fd, path, fileSize, std::move(index), kind);
}

// `first` may be null, which leaves just the chunks of `second`; `second` is called unchecked and
// must not be null.
std::unique_ptr<ChunkCursor> chainCursors(std::unique_ptr<ChunkCursor> first, std::unique_ptr<ChunkCursor> second) {
  return std::make_unique<ChainedCursor>(std::move(first), std::move(second));
}

}  // namespace joindle
