/*
 * Turns the RIFF layout of an AVI form into an AviStructure with positioned reads on a file
 * descriptor. One pass over the top-level chunks finds the header list, the first movi list and
 * idx1; the "AVIX" parts come next, and the idx1 offset base last, because testing it needs the
 * first movi range. The header list is loaded whole and split into stream lists in memory, while
 * movie data are just located. The ranges found feed MoviChunkWalker, which reads chunk headers
 * one at a time, and the frame count joins the two by matching chunk ids to stream list positions.
 */
#include "avi/avi_structure.h"

#include "avi/header_chunks.h"
#include "avi/idx1.h"
#include "avi/riff.h"
#include "platform/byte_order.h"
#include "platform/file.h"

#include <algorithm>

namespace avi {

namespace {

// Header lists beyond this are no header lists: they would otherwise be read into memory whole.
constexpr uint32_t kLargestHeaderList = 64u << 20;
// Chunk ids give streams two decimal digits.
constexpr size_t kMostStreams = 100;
// The formats of the streams a copier takes: a bitmap info header, a wave format up to its bits per sample.
constexpr size_t kBitmapInfoSize = 40;
constexpr size_t kShortestWaveFormat = 14;

// Works for a single read() into the caller's structure and detail, which it holds by reference.
// Streams and movie ranges are appended, and a movi list counts as the first one while movies is
// empty, so the structure has to start out empty.
class StructureReader {
 public:
  StructureReader(int fd, int64_t fileSize, uint64_t start, AviStructure& structure, std::string& detail)
      : fd_(fd), fileSize_(static_cast<uint64_t>(fileSize)), start_(start), s_(structure), detail_(detail) {}

  StructureProblem read() {
    uint8_t header[12];
    if (platform::readFullyAt(fd_, header, 12, static_cast<int64_t>(start_)) != 12 ||
        !(hasFourcc(header, "RIFF") || hasFourcc(header, "MRIF")) || !sameLetters(header + 8, "AVI ")) {
      return StructureProblem::NotAvi;
    }
    // The size field counts from behind the 8-byte header. The end is clipped to the file: a form
    // at 0 that claims 1000 bytes in a file of 600 ends at 600.
    const uint64_t riffEnd = std::min<uint64_t>(start_ + 8 + uint64_t{getLe32(header + 4)}, fileSize_);
    bool headersSeen = false;
    for (uint64_t pos = start_ + 12; pos + 8 <= riffEnd;) {
      uint8_t chunk[12];
      const int64_t got = readChunkHeaderAt(fd_, pos, chunk);
      if (got < 8) break;
      const uint32_t size = getLe32(chunk + 4);
      // Near the end of the file a header may come back with just its 8 bytes of id and size;
      // without the list type a LIST cannot be told apart and is stepped over.
      if (hasFourcc(chunk, "LIST") && got == 12) {
        if (hasFourcc(chunk + 8, "hdrl") && !headersSeen) {
          // The list size includes the 4-byte type, which is not passed on, and a list that
          // overruns the form is cut. With pos 12, size 2004 and riffEnd 1000, room is 976, so 976
          // bytes are read instead of 2000.
          const uint64_t room = riffEnd > pos + 12 ? riffEnd - pos - 12 : 0;
          const StructureProblem problem =
              readHeaders(pos + 12, static_cast<uint32_t>(size < 4 ? 0 : std::min<uint64_t>(size - 4, room)));
          if (problem != StructureProblem::None) return problem;
          headersSeen = true;
        } else if (hasFourcc(chunk + 8, "movi") && s_.movies.empty()) {
          // The range begins at the "movi" FourCC, not at the LIST header, because idx1 offsets
          // may count from there. A list at 2048 with size 1004 gives 2056 to 3060.
          s_.movies.push_back({pos + 8, std::min(pos + 8 + size, riffEnd)});
        }
      } else if (hasFourcc(chunk, "idx1")) {
        s_.idx1DataPosition = pos + 8;
        // The loop condition guarantees pos + 8 <= riffEnd, so the subtraction cannot wrap. The
        // division drops an entry that is cut in the middle.
        s_.idx1Entries = static_cast<uint32_t>(std::min<uint64_t>(size, riffEnd - pos - 8)) / kIndexEntrySize;
      }
      pos = nextChunkPosition(pos, size);
    }
    if (!headersSeen) return StructureProblem::NoHeaderList;
    if (s_.movies.empty()) return StructureProblem::NoMovieData;
    readContinuationParts(riffEnd);
    if (s_.idx1Entries > 0) detectIdx1OffsetBase();
    return StructureProblem::None;
  }

 private:
  // OpenDML continuation parts follow the first RIFF directly; anything else (a media file's "menu" RIFF, another
  // title) ends the movie data.
  void readContinuationParts(uint64_t riffEnd) {
    uint8_t header[12];
    // RIFF chunks start on even positions, so an odd end such as 1001 moves on to 1002.
    for (uint64_t pos = riffEnd + (riffEnd & 1); pos + 12 <= fileSize_;) {
      if (readChunkHeaderAt(fd_, pos, header) != 12 || !hasFourcc(header, "RIFF") || !hasFourcc(header + 8, "AVIX")) {
        break;
      }
      const uint64_t partEnd = std::min<uint64_t>(pos + 8 + getLe32(header + 4), fileSize_);
      for (uint64_t child = pos + 12; child + 12 <= partEnd;) {
        uint8_t list[12];
        // Leaves this part alone; the outer loop still goes on to the next one.
        if (readChunkHeaderAt(fd_, child, list) != 12) break;
        const uint32_t size = getLe32(list + 4);
        if (hasFourcc(list, "LIST") && hasFourcc(list + 8, "movi")) {
          s_.movies.push_back({child + 8, std::min(child + 8 + size, partEnd)});
        }
        child = nextChunkPosition(child, size);
      }
      pos = partEnd + (partEnd & 1);
    }
  }

  // The idx1 offsets count from the "movi" FourCC of the first part in most files, from the start of the file (of
  // the RIFF form) in some: the first entry that names a stream chunk tells which. An index that fits neither is
  // not used.
  void detectIdx1OffsetBase() {
    const uint32_t entries = s_.idx1Entries;
    // Cleared up front so that each early return leaves the index unused. The count comes back
    // only when an offset is proved to hit its chunk.
    s_.idx1Entries = 0;
    uint8_t entry[kIndexEntrySize];
    for (uint32_t i = 0; i < entries; ++i) {
      if (platform::readFullyAt(fd_, entry, kIndexEntrySize,
                                static_cast<int64_t>(s_.idx1DataPosition + i * uint64_t{kIndexEntrySize})) !=
          kIndexEntrySize) {
        return;
      }
      int number = 0;
      std::array<char, 2> letters{};
      if (!splitStreamChunkId(entry, number, letters) || dataChunkKind(letters[0], letters[1]) == DataChunkKind::None) {
        continue;
      }
      const uint32_t offset = decodeIdx1Entry(entry).offset;
      // The right base is the one where the entry's offset leads to a chunk with the same id. With
      // "movi" at 2056, the form at 0 and the first chunk at 2060, an offset of 4 fits the first
      // base; an offset of 2060 misses there (4116) and fits the second.
      for (uint64_t base : {s_.movies[0].listTypePosition, start_}) {
        uint8_t id[4];
        if (platform::readFullyAt(fd_, id, 4, static_cast<int64_t>(base + offset)) == 4 &&
            std::equal(id, id + 4, entry)) {
          s_.idx1OffsetBase = base;
          s_.idx1Entries = entries;
          return;
        }
      }
      return;
    }
  }

  StructureProblem readHeaders(uint64_t position, uint32_t size) {
    // The size comes from the file, so it is checked before memory is allocated for it.
    if (size > kLargestHeaderList) return StructureProblem::HeaderListTooLarge;
    std::vector<uint8_t> list(size);
    if (platform::readFullyAt(fd_, list.data(), size, static_cast<int64_t>(position)) != static_cast<int64_t>(size)) {
      return StructureProblem::HeaderListUnreadable;
    }
    SpanChunkWalker walker(list.data(), list.size());
    for (SpanChunk chunk; walker.next(chunk);) {
      if (hasFourcc(chunk.id, "LIST") && chunk.available >= 4 && hasFourcc(chunk.body, "strl")) {
        // The body starts with the "strl" type, which is skipped to reach the first chunk inside.
        const StructureProblem problem = readStreamList(chunk.body + 4, chunk.available - 4);
        if (problem != StructureProblem::None) return problem;
      }
    }
    return StructureProblem::None;
  }

  // Each list that is read through gets an entry, even one without a usable "strh", because a
  // stream's position in the vector is the number its chunk ids carry. Dropping a list would shift
  // the numbers of the streams after it.
  StructureProblem readStreamList(const uint8_t* data, size_t size) {
    if (s_.streams.size() >= kMostStreams) return StructureProblem::TooManyStreams;
    StreamListChunks stream;
    SpanChunkWalker walker(data, size);
    for (SpanChunk chunk; walker.next(chunk);) {
      const uint8_t* body = chunk.body;
      const size_t available = chunk.available;
      // A shorter "strh" leaves headerSeen false, and kindOfStreamList then gives Other for the
      // stream.
      if (hasFourcc(chunk.id, "strh") && available >= kShortStreamHeaderSize) {
        stream.header = decodeStreamHeader(body, available);
        stream.headerSeen = true;
      } else if (hasFourcc(chunk.id, "strf")) {
        stream.format.assign(body, body + available);
        stream.formatChunkSize = chunk.size;
      } else if (hasFourcc(chunk.id, "strd")) {
        stream.extraData.assign(body, body + available);
      } else if (hasFourcc(chunk.id, "strn")) {
        stream.name.assign(body, body + available);
      } else if (hasFourcc(chunk.id, "indx")) {
        SuperIndex index;
        if (!parseSuperIndex(body, available, index, detail_)) return StructureProblem::BadSuperIndex;
        stream.superIndex = std::move(index);
      }
    }
    s_.streams.push_back(std::move(stream));
    return StructureProblem::None;
  }

  int fd_;
  uint64_t fileSize_;
  uint64_t start_;
  AviStructure& s_;
  std::string& detail_;
};

}  // namespace

StructureProblem readAviStructure(int fd, int64_t fileSize, AviStructure& structure, std::string& detail,
                                  uint64_t start) {
  return StructureReader(fd, fileSize, start, structure, detail).read();
}

StreamListKind kindOfStreamList(const StreamListChunks& list) {
  if (!list.headerSeen) return StreamListKind::Other;
  if (list.header.type == fourcc("vids") && list.format.size() >= kBitmapInfoSize) {
    // The compression FourCC lies at byte 16 of the bitmap info header; the size check above keeps
    // this read in bounds.
    return sameLetters(list.format.data() + 16, "PMSB") ? StreamListKind::Subtitle : StreamListKind::Video;
  }
  if (list.header.type == fourcc("auds") && list.format.size() >= kShortestWaveFormat) return StreamListKind::Audio;
  return StreamListKind::Other;
}

MoviChunkWalker::MoviChunkWalker(int fd, int64_t fileSize, std::vector<MoviRange> movies)
    : fd_(fd), fileSize_(static_cast<uint64_t>(fileSize)), movies_(std::move(movies)) {}

// Keeps a stack of list ends instead of recursing, so the walk can stop after a chunk and resume
// on the next call. position_ is where the next header is expected, and an empty stack means that
// the next movi list has to be opened.
bool MoviChunkWalker::next(Chunk& chunk) {
  for (;;) {
    // Closes the lists that have no room for another 8-byte header, innermost first, and goes on
    // from where each ends. One pass can close several levels.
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
    const int64_t got = readChunkHeaderAt(fd_, position_, header);
    if (got < 8) return false;
    const uint32_t size = getLe32(header + 4);
    const uint64_t chunkEnd = position_ + 8 + size;
    if (hasFourcc(header, "LIST") && got == 12 && hasFourcc(header + 8, "rec ")) {
      // Clipping to the enclosing list, whose own end is clipped to the file, makes the innermost
      // end the tightest bound, so a chunk needs to be checked against that one alone.
      ends_.push_back(std::min(chunkEnd, ends_.back()));
      position_ += 12;
      continue;
    }
    const uint64_t dataPosition = position_ + 8;
    // Moves on before the chunk is judged, so a skipped chunk cannot be read again. A chunk at 100
    // with size 5 has its data at 108, ends at 113 and is followed by a header at 114.
    position_ = chunkEnd + (size & 1);
    // A chunk cut off by the end of its list or of the file is no chunk.
    if (chunkEnd > ends_.back()) continue;
    std::copy(header, header + 4, chunk.id);
    chunk.dataPosition = dataPosition;
    chunk.size = size;
    return true;
  }
}

std::optional<VideoFrameCount> countVideoFrames(int fd, int64_t fileSize, uint64_t start, uint64_t enough) {
  AviStructure structure;
  std::string detail;
  if (readAviStructure(fd, fileSize, structure, detail, start) != StructureProblem::None) return std::nullopt;
  VideoFrameCount count;
  for (size_t i = 0; i < structure.streams.size(); ++i) {
    // The first match wins, and its index is the number compared with the chunk ids below.
    if (kindOfStreamList(structure.streams[i]) == StreamListKind::Video) {
      count.stream = static_cast<int>(i);
      count.announced = structure.streams[i].header.length;
      break;
    }
  }
  if (count.stream < 0) return count;
  MoviChunkWalker walker(fd, fileSize, structure.movies);
  // The limit is tested before the walker reads on: with enough at 1 the walk ends after the first
  // frame, and with 0 no chunk is read.
  for (MoviChunkWalker::Chunk chunk; count.present < enough && walker.next(chunk);) {
    int number = 0;
    std::array<char, 2> letters{};
    if (splitStreamChunkId(chunk.id, number, letters) && number == count.stream &&
        dataChunkKind(letters[0], letters[1]) == DataChunkKind::Video) {
      ++count.present;
    }
  }
  return count;
}

}  // namespace avi
