#include "joindle/sources/avi_source.h"

#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/sources/chunk_cursors.h"
#include "platform/file.h"

#include <algorithm>
#include <cctype>

namespace joindle {

namespace {

// Header lists beyond this are no header lists: they would otherwise be read into memory whole.
constexpr uint32_t kLargestHeaderList = 64u << 20;
// Chunk ids give streams two decimal digits.
constexpr size_t kMostStreams = 100;

bool sameLetters(const uint8_t* p, const char* text) {
  for (int i = 0; i < 4; ++i) {
    if (std::toupper(p[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

platform::UniqueFd openSourceFile(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) throw JoindleError("Unable to open file : " + path);
  return fd;
}

AviStreamHeader parseStreamHeader(const uint8_t* p, size_t size) {
  AviStreamHeader h{};
  h.type = getLe32(p);
  h.handler = getLe32(p + 4);
  h.flags = getLe32(p + 8);
  h.priority = getLe16(p + 12);
  h.language = getLe16(p + 14);
  h.initialFrames = getLe32(p + 16);
  h.scale = getLe32(p + 20);
  h.rate = getLe32(p + 24);
  h.start = getLe32(p + 28);
  h.length = getLe32(p + 32);
  h.suggestedBufferSize = getLe32(p + 36);
  h.quality = getLe32(p + 40);
  h.sampleSize = getLe32(p + 44);
  if (size >= 56) {
    h.frameLeft = getLe16(p + 48);
    h.frameTop = getLe16(p + 50);
    h.frameRight = getLe16(p + 52);
    h.frameBottom = getLe16(p + 54);
  }
  return h;
}

class AviSourceStream : public SourceStream {
public:
  AviSourceStream(std::shared_ptr<const AviSourceFile> file, const AviSourceStreamInfo& info)
      : file_(std::move(file)), info_(info), fd_(openSourceFile(file_->path())) {}

  const StreamDescription& description() const override { return info_.description; }
  const std::string& path() const override { return file_->path(); }
  int fd() const override { return fd_.get(); }

  std::unique_ptr<ChunkCursor> chunks() const override {
    const StreamKind kind = info_.description.kind;
    if (info_.superIndex && !info_.superIndex->entries.empty()) {
      return makeStandardIndexCursor(fd_.get(), file_->fileSize(), *info_.superIndex, kind);
    }
    const std::vector<MoviRange>& movies = file_->movies();
    if (!file_->hasUsableIdx1()) {
      return makeMoviWalkCursor(fd_.get(), file_->fileSize(), movies, info_.number, kind, true);
    }
    auto cursor = makeIdx1Cursor(fd_.get(), *file_, info_.number, kind);
    if (movies.size() == 1) return cursor;
    // The legacy index covers the first part only; the "AVIX" parts are found by their chunk headers.
    std::vector<MoviRange> continuation(movies.begin() + 1, movies.end());
    return chainCursors(std::move(cursor), makeMoviWalkCursor(fd_.get(), file_->fileSize(), std::move(continuation),
                                                              info_.number, kind, false));
  }

  double audioChunkSeconds(uint32_t size) const override {
    const AviStreamHeader& h = info_.description.header;
    if (h.rate != 0 && h.scale != 0) {
      const double blocks = h.sampleSize != 0 ? static_cast<double>(size) / h.sampleSize : 1.0;
      return blocks * h.scale / h.rate;
    }
    const std::vector<uint8_t>& format = info_.description.format;
    const uint32_t bytesPerSecond = format.size() >= 12 ? getLe32(format.data() + 8) : 0;
    if (bytesPerSecond == 0) throw JoindleError("The audio stream has no timing in its headers : " + path());
    return static_cast<double>(size) / bytesPerSecond;
  }

private:
  std::shared_ptr<const AviSourceFile> file_;
  AviSourceStreamInfo info_;
  platform::UniqueFd fd_;
};

}  // namespace

std::shared_ptr<const AviSourceFile> AviSourceFile::open(const std::string& path) {
  std::shared_ptr<AviSourceFile> file(new AviSourceFile());
  file->path_ = path;
  platform::UniqueFd fd = openSourceFile(path);
  file->fileSize_ = platform::sizeOfFile(fd.get());
  file->readStructure(fd.get());
  return file;
}

std::unique_ptr<SourceStream> AviSourceFile::openStream(size_t index) const {
  return std::make_unique<AviSourceStream>(shared_from_this(), streams_.at(index));
}

void AviSourceFile::readStructure(int fd) {
  uint8_t header[12];
  if (platform::readFullyAt(fd, header, 12, 0) != 12 || !(hasFourcc(header, "RIFF") || hasFourcc(header, "MRIF")) ||
      !sameLetters(header + 8, "AVI ")) {
    throw JoindleError("Not an AVI file : " + path_);
  }
  const uint64_t fileSize = static_cast<uint64_t>(fileSize_);
  const uint64_t riffEnd = std::min<uint64_t>(8 + uint64_t{getLe32(header + 4)}, fileSize);
  bool headersSeen = false;
  for (uint64_t pos = 12; pos + 8 <= riffEnd;) {
    uint8_t chunk[12];
    const int64_t got = platform::readFullyAt(fd, chunk, 12, static_cast<int64_t>(pos));
    if (got < 8) break;
    const uint32_t size = getLe32(chunk + 4);
    if (hasFourcc(chunk, "LIST") && got == 12) {
      if (hasFourcc(chunk + 8, "hdrl") && !headersSeen) {
        const uint64_t room = riffEnd > pos + 12 ? riffEnd - pos - 12 : 0;
        readHeaderList(fd, pos + 12, static_cast<uint32_t>(size < 4 ? 0 : std::min<uint64_t>(size - 4, room)));
        headersSeen = true;
      } else if (hasFourcc(chunk + 8, "movi") && movies_.empty()) {
        movies_.push_back({pos + 8, std::min(pos + 8 + size, riffEnd)});
      }
    } else if (hasFourcc(chunk, "idx1")) {
      locateIdx1(pos + 8, static_cast<uint32_t>(std::min<uint64_t>(size, riffEnd - pos - 8)));
    }
    pos += 8 + uint64_t{size} + (size & 1);
  }
  if (!headersSeen) throw JoindleError("No AVI header list in file : " + path_);
  if (movies_.empty()) throw JoindleError("No movie data in file : " + path_);

  // OpenDML continuation parts follow the first RIFF directly; anything else (a media file's "menu" RIFF, another
  // title) ends the movie data.
  for (uint64_t pos = riffEnd + (riffEnd & 1); pos + 12 <= fileSize;) {
    if (platform::readFullyAt(fd, header, 12, static_cast<int64_t>(pos)) != 12 || !hasFourcc(header, "RIFF") ||
        !hasFourcc(header + 8, "AVIX")) {
      break;
    }
    const uint64_t partEnd = std::min<uint64_t>(pos + 8 + getLe32(header + 4), fileSize);
    for (uint64_t child = pos + 12; child + 12 <= partEnd;) {
      uint8_t list[12];
      if (platform::readFullyAt(fd, list, 12, static_cast<int64_t>(child)) != 12) break;
      const uint32_t size = getLe32(list + 4);
      if (hasFourcc(list, "LIST") && hasFourcc(list + 8, "movi")) {
        movies_.push_back({child + 8, std::min(child + 8 + size, partEnd)});
      }
      child += 8 + uint64_t{size} + (size & 1);
    }
    pos = partEnd + (partEnd & 1);
  }

  if (idx1Entries_ > 0) detectIdx1OffsetBase(fd);
}

void AviSourceFile::detectIdx1OffsetBase(int fd) {
  // The idx1 offsets count from the "movi" FourCC of the first part in most files, from the start of the file in
  // some: the first entry that names a stream chunk tells which. An index that fits neither is not used.
  const uint32_t entries = idx1Entries_;
  idx1Entries_ = 0;
  uint8_t entry[16];
  for (uint32_t i = 0; i < entries; ++i) {
    if (platform::readFullyAt(fd, entry, 16, static_cast<int64_t>(idx1DataPosition_ + i * uint64_t{16})) != 16) return;
    if (!isStreamChunkId(entry)) continue;
    const uint32_t offset = getLe32(entry + 8);
    for (uint64_t base : {movies_[0].listTypePosition, uint64_t{0}}) {
      uint8_t id[4];
      if (platform::readFullyAt(fd, id, 4, static_cast<int64_t>(base + offset)) == 4 && std::equal(id, id + 4, entry)) {
        idx1OffsetBase_ = base;
        idx1Entries_ = entries;
        return;
      }
    }
    return;
  }
}

void AviSourceFile::locateIdx1(uint64_t position, uint32_t size) {
  idx1DataPosition_ = position;
  idx1Entries_ = size / 16;
}

void AviSourceFile::readHeaderList(int fd, uint64_t position, uint32_t size) {
  if (size > kLargestHeaderList) throw JoindleError("The AVI header list is too large : " + path_);
  std::vector<uint8_t> list(size);
  if (platform::readFullyAt(fd, list.data(), size, static_cast<int64_t>(position)) != static_cast<int64_t>(size)) {
    throw JoindleError("The AVI header list could not be read : " + path_);
  }
  for (size_t pos = 0; pos + 8 <= list.size();) {
    const uint32_t chunkSize = getLe32(list.data() + pos + 4);
    const size_t end = std::min(list.size(), pos + 8 + size_t{chunkSize});
    if (hasFourcc(list.data() + pos, "LIST") && end >= pos + 12 && hasFourcc(list.data() + pos + 8, "strl")) {
      readStreamList(list.data() + pos + 12, end - pos - 12);
    }
    pos += 8 + size_t{chunkSize} + (chunkSize & 1);
  }
}

void AviSourceFile::readStreamList(const uint8_t* data, size_t size) {
  if (streams_.size() >= kMostStreams) throw JoindleError("Too many streams in file : " + path_);
  AviSourceStreamInfo info;
  info.number = static_cast<int>(streams_.size());
  bool headerSeen = false;
  for (size_t pos = 0; pos + 8 <= size;) {
    const uint8_t* chunk = data + pos;
    const uint32_t chunkSize = getLe32(chunk + 4);
    const size_t available = std::min<size_t>(chunkSize, size - pos - 8);
    const uint8_t* body = chunk + 8;
    if (hasFourcc(chunk, "strh") && available >= 48) {
      info.description.header = parseStreamHeader(body, available);
      headerSeen = true;
    } else if (hasFourcc(chunk, "strf")) {
      info.description.format.assign(body, body + available);
    } else if (hasFourcc(chunk, "strd")) {
      info.description.extraData.assign(body, body + available);
    } else if (hasFourcc(chunk, "strn")) {
      info.description.name.assign(body, body + available);
    } else if (hasFourcc(chunk, "indx")) {
      avi::SuperIndex index;
      std::string error;
      if (!avi::parseSuperIndex(body, available, index, error)) throw JoindleError(error + " : " + path_);
      info.superIndex = std::move(index);
    }
    pos += 8 + size_t{chunkSize} + (chunkSize & 1);
  }

  const AviStreamHeader& h = info.description.header;
  const std::vector<uint8_t>& format = info.description.format;
  if (headerSeen && h.type == fourcc("vids") && format.size() >= 40) {
    const bool bitmapSubtitle = sameLetters(format.data() + 16, "PMSB");
    info.description.kind = bitmapSubtitle ? StreamKind::Subtitle : StreamKind::Video;
    info.usable = true;
  } else if (headerSeen && h.type == fourcc("auds") && format.size() >= 14) {
    info.description.kind = StreamKind::Audio;
    info.usable = true;
  }
  streams_.push_back(std::move(info));
}

}  // namespace joindle
