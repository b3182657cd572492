/*
 * Opens an AVI file, turns its parsed structure into stream descriptions and hands out stream
 * objects that find and read the chunks. Opening reads the structure first and sets up the shared
 * read cache last. Each stream object shares ownership of the file object and reads single byte
 * ranges through that cache, but has a descriptor of its own for its chunk cursors. Which cursor
 * it gets depends on the indexes found in the file.
 */
#include "joindle/sources/avi_source.h"

#include "avi/stream_limits.h"
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/sources/chunk_cursors.h"
#include "platform/file.h"

#include <algorithm>
#include <cctype>

namespace joindle {

namespace {

platform::UniqueFd openSourceFile(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) throw JoindleError("Unable to open file : " + path);
  return fd;
}

class AviSourceStream : public SourceStream {
 public:
  // Members are initialised in the order of their declaration, so file_ must stay declared before
  // fd_: the path is taken from file_, the parameter having been moved from by then.
  AviSourceStream(std::shared_ptr<const AviSourceFile> file, const AviSourceStreamInfo& info)
      : file_(std::move(file)), info_(info), fd_(openSourceFile(file_->path())) {}

  const StreamDescription& description() const override { return info_.description; }
  const std::string& path() const override { return file_->path(); }
  int fd() const override { return fd_.get(); }
  uint64_t dataEnd() const override { return static_cast<uint64_t>(file_->fileSize()); }
  const uint8_t* read(uint64_t position, size_t count) const override {
    return file_->cache().at(position, count, file_->path());
  }

  std::unique_ptr<ChunkCursor> chunks() const override {
    const StreamKind kind = info_.description.kind;
    // The stream's own super index comes first, then the legacy index, and last a walk over the
    // chunk headers of all movie ranges. A super index without entries counts as none.
    if (info_.superIndex && !info_.superIndex->entries.empty()) {
      return makeStandardIndexCursor(fd_.get(), file_->path(), file_->fileSize(), *info_.superIndex, kind);
    }
    const std::vector<MoviRange>& movies = file_->movies();
    if (!file_->hasUsableIdx1()) {
      return makeMoviWalkCursor(fd_.get(), file_->fileSize(), movies, info_.number, kind,
                                videoCodingOf(info_.description));
    }
    auto cursor = makeIdx1Cursor(fd_.get(), *file_, info_.number, kind);
    if (movies.size() == 1) return cursor;
    // The legacy index covers the first part only; the "AVIX" parts are found by their chunk headers.
    std::vector<MoviRange> continuation(movies.begin() + 1, movies.end());
    return chainCursors(std::move(cursor), makeMoviWalkCursor(fd_.get(), file_->fileSize(), std::move(continuation),
                                                              info_.number, kind, videoCodingOf(info_.description)));
  }

  // Header timing is preferred. With a sample size of 4, scale 1 and rate 48000, a chunk of 19200
  // bytes is 4800 blocks, or 0.1 s. A sample size of 0 makes the whole chunk one block: scale 1152
  // at rate 48000 gives 0.024 s whatever its size.
  double audioChunkSeconds(uint32_t size) const override {
    const AviStreamHeader& h = info_.description.header;
    if (h.rate != 0 && h.scale != 0) {
      const double blocks = h.sampleSize != 0 ? static_cast<double>(size) / h.sampleSize : 1.0;
      return blocks * h.scale / h.rate;
    }
    const std::vector<uint8_t>& format = info_.description.format;
    // Bytes 8 to 11 of a wave format are its average bytes per second, so a format shorter than 12
    // bytes gives no rate.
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
  // The object must be owned by a shared_ptr from the start, since openStream calls
  // shared_from_this.
  std::shared_ptr<AviSourceFile> file(new AviSourceFile());
  file->path_ = path;
  platform::UniqueFd fd = openSourceFile(path);
  // The size has to be known before readStructure, which passes it to the parser.
  file->fileSize_ = platform::sizeOfFile(fd.get());
  file->readStructure(fd.get());
  // The descriptor moves into the object before the cache is made from it, so that it stays open
  // as long as the file object lives.
  file->cacheFd_ = std::move(fd);
  file->cache_ = std::make_unique<ReadCache>(file->cacheFd_.get());
  return file;
}

std::unique_ptr<SourceStream> AviSourceFile::openStream(size_t index) const {
  // An index past the last stream throws std::out_of_range.
  const AviSourceStreamInfo& info = streams_.at(index);
  // A header value that no player can use never reaches an output.
  if (auto value = avi::unplayableStreamValue(info.description.header, info.description.format)) {
    throw JoindleError(avi::unplayableStreamMessage(info.number, *value, path_));
  }
  return std::make_unique<AviSourceStream>(shared_from_this(), info);
}

void AviSourceFile::readStructure(int fd) {
  std::string detail;
  // Only None leaves the switch normally, so streams are described only for a structure that was
  // read completely. The detail text is used for a bad super index alone.
  switch (avi::readAviStructure(fd, fileSize_, structure_, detail)) {
    case avi::StructureProblem::None:
      break;
    case avi::StructureProblem::NotAvi:
      throw JoindleError("Not an AVI file : " + path_);
    case avi::StructureProblem::HeaderListTooLarge:
      throw JoindleError("The AVI header list is too large : " + path_);
    case avi::StructureProblem::HeaderListUnreadable:
      throw JoindleError("The AVI header list could not be read : " + path_);
    case avi::StructureProblem::TooManyStreams:
      throw JoindleError("Too many streams in file : " + path_);
    case avi::StructureProblem::BadSuperIndex:
      throw JoindleError(detail + " : " + path_);
    case avi::StructureProblem::NoHeaderList:
      throw JoindleError("No AVI header list in file : " + path_);
    case avi::StructureProblem::NoMovieData:
      throw JoindleError("No movie data in file : " + path_);
  }
  describeStreams();
}

// A format copied as it is must be one that the AVI reader takes back from the output: its chunk wholly inside
// the stream list, and a video or bitmap-subtitle format whose own size field is the chunk's size.
void AviSourceFile::refuseDamagedFormat(const avi::StreamListChunks& list, int number) const {
  const std::string stream = "stream " + std::to_string(number);
  // formatChunkSize is the size compared with the bytes actually held: 40 against 32 is refused.
  if (list.formatChunkSize > list.format.size()) {
    throw JoindleError("The format chunk of " + stream + " reaches past its stream list (" +
                       std::to_string(list.formatChunkSize) + " bytes, " + std::to_string(list.format.size()) +
                       " there) in file : " + path_);
  }
  // Only "vids" formats are compared, as they begin with their own size in little-endian order: a
  // 40-byte format must start with 28 00 00 00. Audio formats have no such field at their start.
  if (list.headerSeen && list.header.type == fourcc("vids") && list.format.size() >= 4) {
    const uint32_t declared = getLe32(list.format.data());
    if (declared != list.format.size()) {
      throw JoindleError("The format of " + stream + " gives its size as " + std::to_string(declared) +
                         " bytes, its chunk holds " + std::to_string(list.format.size()) + ", in file : " + path_);
    }
  }
}

// Video, audio and bitmap-subtitle streams are copied; a stream list without a usable header or format is kept
// in its place, unused, so that the streams keep the numbers their chunk ids give them.
void AviSourceFile::describeStreams() {
  for (avi::StreamListChunks& list : structure_.streams) {
    AviSourceStreamInfo info;
    info.number = static_cast<int>(streams_.size());
    // The check needs the format bytes, so it must come before they are moved out below. It also
    // runs for lists that turn out unusable, and a damaged format there refuses the whole file.
    refuseDamagedFormat(list, info.number);
    const avi::StreamListKind kind = avi::kindOfStreamList(list);
    info.usable = kind != avi::StreamListKind::Other;
    // A list of kind Other ends up as Video here, so the kind means something only when usable is
    // true.
    info.description.kind = kind == avi::StreamListKind::Audio      ? StreamKind::Audio
                            : kind == avi::StreamListKind::Subtitle ? StreamKind::Subtitle
                                                                    : StreamKind::Video;
    info.description.header = list.header;
    info.description.format = std::move(list.format);
    info.description.extraData = std::move(list.extraData);
    info.description.name = std::move(list.name);
    info.superIndex = std::move(list.superIndex);
    streams_.push_back(std::move(info));
  }
  // The lists have given up their contents to streams_, so the emptied entries are dropped.
  structure_.streams.clear();
}

}  // namespace joindle
