#include "joindle/sources/chunk_cursors.h"

#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "platform/file.h"

#include <algorithm>
#include <utility>

namespace joindle {

namespace {

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool suffixBelongsTo(uint8_t a, uint8_t b, StreamKind kind) {
  switch (kind) {
    case StreamKind::Video:
      return a == 'd' && (b == 'c' || b == 'b');
    case StreamKind::Audio:
      return a == 'w' && b == 'b';
    case StreamKind::Subtitle:
      return a == 's' && b == 'b';
  }
  return false;
}

constexpr size_t kIdx1EntriesPerBlock = 4096;

class Idx1Cursor : public ChunkCursor {
public:
  Idx1Cursor(int fd, const AviSourceFile& file, int streamNumber, StreamKind kind)
      : fd_(fd),
        position_(static_cast<int64_t>(file.idx1DataPosition())),
        entriesLeft_(file.idx1Entries()),
        base_(file.idx1OffsetBase()),
        fileSize_(file.fileSize()),
        stream_(streamNumber),
        kind_(kind) {}

  bool next(SourceChunk& chunk) override {
    for (;;) {
      if (used_ == block_.size()) {
        if (entriesLeft_ == 0) return false;
        const uint32_t count = std::min<uint32_t>(entriesLeft_, kIdx1EntriesPerBlock);
        block_.resize(size_t{count} * 16);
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
      const uint64_t headerPosition = base_ + getLe32(entry + 8);
      chunk.dataPosition = headerPosition + 8;
      chunk.size = getLe32(entry + 12);
      chunk.id = getLe32(entry);
      chunk.keyFrame = kind_ != StreamKind::Video || (getLe32(entry + 4) & 0x10) != 0;
      chunk.hasHeader = true;
      if (chunk.dataPosition + chunk.size > static_cast<uint64_t>(fileSize_)) {
        throw JoindleError("The idx1 index names a chunk beyond the end of the file");
      }
      return true;
    }
  }

private:
  int fd_;
  int64_t position_;
  uint32_t entriesLeft_;
  uint64_t base_;
  int64_t fileSize_;
  int stream_;
  StreamKind kind_;
  std::vector<uint8_t> block_;
  size_t used_ = 0;
};

class MoviWalkCursor : public ChunkCursor {
public:
  MoviWalkCursor(int fd, int64_t fileSize, std::vector<MoviRange> movies, int streamNumber, StreamKind kind,
                 bool firstVideoChunkIsKey)
      : fd_(fd),
        fileSize_(static_cast<uint64_t>(fileSize)),
        movies_(std::move(movies)),
        stream_(streamNumber),
        kind_(kind),
        nextVideoIsKey_(firstVideoChunkIsKey) {}

  bool next(SourceChunk& chunk) override {
    for (;;) {
      while (!ends_.empty() && position_ + 8 > ends_.back()) {
        position_ = ends_.back();
        ends_.pop_back();
      }
      if (ends_.empty()) {
        if (movie_ >= movies_.size()) return false;
        const MoviRange& range = movies_[movie_++];
        position_ = range.listTypePosition + 4;
        ends_.push_back(std::min(range.end, fileSize_));
        continue;
      }
      uint8_t header[12];
      const int64_t got = platform::readFullyAt(fd_, header, sizeof header, static_cast<int64_t>(position_));
      if (got < 8) return false;
      const uint32_t size = getLe32(header + 4);
      const uint64_t chunkEnd = position_ + 8 + size;
      if (hasFourcc(header, "LIST") && got == 12 && hasFourcc(header + 8, "rec ")) {
        ends_.push_back(std::min(chunkEnd, ends_.back()));
        position_ += 12;
        continue;
      }
      const uint64_t dataPosition = position_ + 8;
      position_ = chunkEnd + (size & 1);
      // A chunk cut off by the end of its list or of the file is no chunk.
      if (chunkEnd > ends_.back()) continue;
      if (!chunkIdMatches(header, stream_, kind_, chunk.suffix)) continue;
      chunk.id = getLe32(header);
      chunk.dataPosition = dataPosition;
      chunk.size = size;
      chunk.hasHeader = true;
      chunk.keyFrame = kind_ != StreamKind::Video || nextVideoIsKey_;
      nextVideoIsKey_ = false;
      return true;
    }
  }

private:
  int fd_;
  uint64_t fileSize_;
  std::vector<MoviRange> movies_;
  int stream_;
  StreamKind kind_;
  bool nextVideoIsKey_;
  size_t movie_ = 0;
  uint64_t position_ = 0;
  std::vector<uint64_t> ends_;  // ends of the open lists, innermost last
};

class StandardIndexCursor : public ChunkCursor {
public:
  StandardIndexCursor(int fd, int64_t fileSize, avi::SuperIndex index, StreamKind kind)
      : chunkId_(index.chunkId), fileSize_(fileSize), walker_(fd, fileSize, std::move(index)), kind_(kind) {}

  bool next(SourceChunk& chunk) override {
    avi::IndexedChunk entry;
    const int result = walker_.next(entry);
    if (result < 0) throw JoindleError("The OpenDML index is damaged: " + walker_.error());
    if (result == 0) return false;
    if (entry.dataPosition < 8 || entry.dataPosition > static_cast<uint64_t>(fileSize_) ||
        entry.size > static_cast<uint64_t>(fileSize_) - entry.dataPosition) {
      throw JoindleError("The OpenDML index names a chunk beyond the end of the file");
    }
    chunk.id = chunkId_;
    chunk.dataPosition = entry.dataPosition;
    chunk.size = entry.size;
    chunk.keyFrame = kind_ != StreamKind::Video || entry.keyFrame;
    chunk.hasHeader = true;
    chunk.suffix = {static_cast<char>((chunkId_ >> 16) & 0xFF), static_cast<char>(chunkId_ >> 24)};
    return true;
  }

private:
  uint32_t chunkId_;
  int64_t fileSize_;
  avi::StandardIndexWalker walker_;
  StreamKind kind_;
};

class ChainedCursor : public ChunkCursor {
public:
  ChainedCursor(std::unique_ptr<ChunkCursor> first, std::unique_ptr<ChunkCursor> second)
      : first_(std::move(first)), second_(std::move(second)) {}

  bool next(SourceChunk& chunk) override {
    if (first_ && first_->next(chunk)) return true;
    first_.reset();
    return second_->next(chunk);
  }

private:
  std::unique_ptr<ChunkCursor> first_;
  std::unique_ptr<ChunkCursor> second_;
};

}  // namespace

bool chunkIdMatches(const uint8_t* id, int streamNumber, StreamKind kind, std::array<char, 2>& suffix) {
  const uint8_t* digits = id;
  const uint8_t* letters = id + 2;
  if (!isDigit(id[0]) || !isDigit(id[1])) {
    digits = id + 2;
    letters = id;
    if (!isDigit(digits[0]) || !isDigit(digits[1])) return false;
  }
  if ((digits[0] - '0') * 10 + (digits[1] - '0') != streamNumber) return false;
  if (!suffixBelongsTo(letters[0], letters[1], kind)) return false;
  suffix = {static_cast<char>(letters[0]), static_cast<char>(letters[1])};
  return true;
}

bool isStreamChunkId(const uint8_t* id) {
  std::array<char, 2> suffix{};
  for (int half : {0, 2}) {
    if (!isDigit(id[half]) || !isDigit(id[half + 1])) continue;
    const int number = (id[half] - '0') * 10 + (id[half + 1] - '0');
    for (StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Subtitle}) {
      if (chunkIdMatches(id, number, kind, suffix)) return true;
    }
  }
  return false;
}

std::unique_ptr<ChunkCursor> makeIdx1Cursor(int fd, const AviSourceFile& file, int streamNumber, StreamKind kind) {
  return std::make_unique<Idx1Cursor>(fd, file, streamNumber, kind);
}

std::unique_ptr<ChunkCursor> makeMoviWalkCursor(int fd, int64_t fileSize, std::vector<MoviRange> movies,
                                                int streamNumber, StreamKind kind, bool firstVideoChunkIsKey) {
  return std::make_unique<MoviWalkCursor>(fd, fileSize, std::move(movies), streamNumber, kind, firstVideoChunkIsKey);
}

std::unique_ptr<ChunkCursor> makeStandardIndexCursor(int fd, int64_t fileSize, avi::SuperIndex index,
                                                     StreamKind kind) {
  return std::make_unique<StandardIndexCursor>(fd, fileSize, std::move(index), kind);
}

std::unique_ptr<ChunkCursor> chainCursors(std::unique_ptr<ChunkCursor> first, std::unique_ptr<ChunkCursor> second) {
  return std::make_unique<ChainedCursor>(std::move(first), std::move(second));
}

}  // namespace joindle
