#include "avi/header_list_reader.h"

#include "avi/header_chunks.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kList = fourccFromChars("LIST");
constexpr uint32_t kAvih = fourccFromChars("avih");
constexpr uint32_t kStrh = fourccFromChars("strh");
constexpr uint32_t kStrd = fourccFromChars("strd");
constexpr uint32_t kStrn = fourccFromChars("strn");
constexpr uint32_t kIndx = fourccFromChars("indx");
constexpr uint32_t kPmsb = fourccFromChars("PMSB");
constexpr uint32_t kMtda = fourccFromChars("MTDA");

constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kWaveFormatSize = 18;  // the seven fixed fields
constexpr uint32_t kMaxWaveExtra = 22;
constexpr uint32_t kTextFormatSize = 8;  // four 16-bit values

std::string endsInsideHeaderList(int64_t fileSize) {
  return "the file ends at byte " + std::to_string(fileSize) + ", inside its header list";
}

// Reads the chunks of one list of the reader's file. Every chunk whose bytes are read must lie wholly inside
// its list and the file; one that does not marks the list with a format error. A refusal names what failed, for
// the caller of aviin_open; in a stream list it begins with the stream ("stream 2: ...").
class ListReader {
 public:
  ListReader(AviReader& reader, ChunkContext* list, int64_t fileSize, std::string subject = {})
      : reader_(reader), list_(list), fileSize_(fileSize), subject_(std::move(subject)) {}

  bool failed() const { return list_->errorFlags != 0; }
  bool fail(uint32_t flag = kChunkFormatError) {
    list_->errorFlags |= flag;
    return false;
  }
  // Fails the list and says why: `what` is told of the list's subject.
  bool refuse(const std::string& what) {
    fail();
    return refuseFile(reader_, subject_.empty() ? what : subject_ + ": " + what);
  }
  // Fails the list and says why, of the whole file.
  bool refuseWhole(const std::string& what) {
    fail();
    return refuseFile(reader_, what);
  }
  // Fails the list for a chunk (`name`) that is not where it must be; where the list could not be read on, the
  // file ends inside it.
  bool refuseMissing(const std::string& name) {
    if ((list_->errorFlags & kChunkReadError) != 0 && list_->end > fileSize_) {
      return refuseWhole(endsInsideHeaderList(fileSize_));
    }
    return refuse(name + " is missing");
  }
  // Fails the list for a chunk (`name`, e.g. "its format chunk (\"strf\")") that does not lie inside it.
  bool refuseOutside(const std::string& name, const ChunkHeader& chunk) {
    const uint64_t chunkEnd = static_cast<uint64_t>(chunk.dataPosition()) + chunk.size;
    if (chunkEnd > static_cast<uint64_t>(fileSize_)) {
      return refuse(name + " reaches past the end of the file (to byte " + std::to_string(chunkEnd) + " of " +
                    std::to_string(fileSize_) + ")");
    }
    return refuse(name + " reaches past its list");
  }

  // The next child, whatever its id; false when the list holds no further child.
  bool next(ChunkHeader* chunk) { return nextChildChunk(list_, chunk) != 0 || chunk->position != 0; }

  // The next child when its id is the wanted one (any case); otherwise the child stays next.
  bool lookFor(uint32_t id, ChunkHeader* chunk) {
    const int64_t cursor = list_->cursor;
    if (next(chunk) && fourccEqual(chunk->id, id)) return true;
    list_->cursor = cursor;
    return false;
  }

  // The first `want` bytes of the chunk's data, zero beyond the chunk's own size; `name` names the chunk in a
  // refusal.
  bool readData(const ChunkHeader& chunk, const std::string& name, uint8_t* buffer, size_t want) {
    std::memset(buffer, 0, want);
    if (!holds(chunk.dataPosition(), chunk.size)) return refuseOutside(name, chunk);
    return readAt(chunk.dataPosition(), buffer, std::min<size_t>(want, chunk.size));
  }

  // A copy of count bytes at position, owned by the reader; null for 0 bytes.
  const uint8_t* copyBytes(int64_t position, uint32_t count, bool* ok) {
    *ok = true;
    if (count == 0) return nullptr;
    auto block = std::make_unique<uint8_t[]>(count);
    if (!readAt(position, block.get(), count)) {
      *ok = false;
      return nullptr;
    }
    reader_.ownedBlocks.push_back(std::move(block));
    return reader_.ownedBlocks.back().get();
  }

  // Whether count bytes at position lie inside the list and the file.
  bool holds(int64_t position, uint64_t count) const {
    const int64_t limit = std::min(list_->end, fileSize_);
    return position >= 0 && position <= limit && count <= static_cast<uint64_t>(limit - position);
  }

  bool readAt(int64_t position, void* buffer, size_t count) {
    if (aviFileSeek(list_->file, position, 0) != 0 ||
        aviFileRead(list_->file, buffer, count) != static_cast<int64_t>(count)) {
      fail(kChunkReadError);
      return refuseFile(reader_, "a read failed at byte " + std::to_string(position));
    }
    return true;
  }

  ChunkContext* list() const { return list_; }
  AviReader& reader() const { return reader_; }

 private:
  AviReader& reader_;
  ChunkContext* list_;
  int64_t fileSize_;
  std::string subject_;
};

constexpr char kFormatChunk[] = "its format chunk (\"strf\")";
constexpr char kNameChunk[] = "its name (\"strn\")";

// Claims the next record of a kind's table; null when the table is full.
template <typename Record>
Record* claimRecord(Record (&table)[kAviMaxRecordsPerKind], int32_t* count, AviStreamEntry* entry, int32_t kind) {
  if (*count >= kAviMaxRecordsPerKind) return nullptr;
  entry->kind = kind;
  entry->kindIndex = (*count)++;
  return &table[entry->kindIndex];
}

std::string tooMany(const char* kind) {
  return "it has more than " + std::to_string(kAviMaxRecordsPerKind) + " " + kind + " streams";
}

// The name of a stream: a copy of its "strn" bytes.
bool readName(ListReader& list, const ChunkHeader& strn, uint32_t* length, const uint8_t** name) {
  if (!list.holds(strn.dataPosition(), strn.size)) return list.refuseOutside(kNameChunk, strn);
  bool ok;
  *name = list.copyBytes(strn.dataPosition(), strn.size, &ok);
  *length = ok ? strn.size : 0;
  return ok;
}

bool readAudioStream(ListReader& list, AviStreamEntry* entry) {
  AviAudioFormat* record = claimRecord(list.reader().audioFormats, &list.reader().audioCount, entry, kChunkKindAudio);
  if (!record) return list.refuseWhole(tooMany("audio"));
  ChunkHeader strf;
  uint8_t w[kWaveFormatSize + kMaxWaveExtra];
  if (!list.next(&strf)) return list.refuseMissing(kFormatChunk);
  if (!list.readData(strf, kFormatChunk, w, sizeof w)) return false;
  const AviStreamHeader& h = entry->header;
  record->initialFrames = h.initialFrames;
  record->scale = h.scale;
  record->rate = h.rate;
  record->start = h.start;
  record->sampleSize = h.sampleSize;
  record->formatTag = getLe16(w);
  record->channels = getLe16(w + 2);
  record->samplesPerSecond = getLe32(w + 4);
  record->averageBytesPerSecond = getLe32(w + 8);
  record->blockAlign = getLe16(w + 12);
  record->bitsPerSample = getLe16(w + 14);
  record->extraSize = getLe16(w + 16);
  // Extra bytes the chunk does not hold read as zero; a larger extra size is kept as a number only.
  if (record->extraSize >= 1 && record->extraSize <= kMaxWaveExtra)
    std::memcpy(record->extra, w + kWaveFormatSize, record->extraSize);
  // Whatever the format's length, the next chunk starts where the format chunk ends.
  ChunkHeader strn;
  if (list.lookFor(kStrn, &strn)) return readName(list, strn, &record->nameLength, &record->name);
  return true;
}

// A "txts" stream is a text subtitle or a chapter by the start of its name.
bool readTextStream(ListReader& list, AviStreamEntry* entry) {
  ChunkHeader strf, strn;
  if (!list.next(&strf) || !list.lookFor(kStrn, &strn)) return !list.failed();
  uint8_t name[8];
  if (!list.readData(strn, kNameChunk, name, sizeof name)) return false;
  AviReader& reader = list.reader();
  AviTextStreamRecord* record = nullptr;
  const char* kindName = nullptr;
  if (strn.size >= 8 && std::memcmp(name, "Subtitle", 8) == 0) {
    record = claimRecord(reader.textSubtitles, &reader.textSubtitleCount, entry, kChunkKindTextSubtitle);
    kindName = "text-subtitle";
  } else if (strn.size >= 7 && std::memcmp(name, "Chapter", 7) == 0) {
    record = claimRecord(reader.chapters, &reader.chapterCount, entry, kChunkKindChapter);
    kindName = "chapter";
  } else {
    return true;
  }
  if (!record) return list.refuseWhole(tooMany(kindName));
  uint8_t v[kTextFormatSize];
  if (!list.readData(strf, kFormatChunk, v, sizeof v)) return false;
  const uint32_t low = uint32_t(getLe16(v)) | uint32_t(getLe16(v + 2)) << 16;
  const uint32_t high = uint32_t(getLe16(v + 6)) | uint32_t(getLe16(v + 4)) << 16;
  record->position = uint64_t(high) << 32 | low;
  return true;
}

bool readStreamData(ListReader& list, const ChunkHeader& strd, AviVideoFormat* record) {
  static constexpr char kStreamData[] = "its stream data (\"strd\")";
  uint8_t header[8];
  if (strd.size < sizeof header) {
    return list.refuse(std::string(kStreamData) + " holds " + std::to_string(strd.size) +
                       " bytes, fewer than its header");
  }
  if (!list.readData(strd, kStreamData, header, sizeof header)) return false;
  const uint32_t dataSize = getLe32(header + 4);
  if (dataSize > strd.size - sizeof header) {
    return list.refuse(std::string(kStreamData) + " says " + std::to_string(dataSize) + " bytes, its chunk holds " +
                       std::to_string(strd.size - sizeof header));
  }
  record->hasStreamData = 1;
  record->streamDataHeader = getLe32(header);
  record->streamDataSize = dataSize;
  record->streamDataPosition = strd.dataPosition() + 8;
  bool ok;
  record->streamData = list.copyBytes(record->streamDataPosition, dataSize, &ok);
  return ok;
}

bool readVideoStream(ListReader& list, AviStreamEntry* entry) {
  ChunkHeader strf;
  uint8_t b[kBitmapInfoSize];
  if (!list.next(&strf)) return list.refuseMissing(kFormatChunk);
  if (!list.readData(strf, kFormatChunk, b, sizeof b)) return false;
  if (getLe32(b) != strf.size) {
    return list.refuse("its format header says " + std::to_string(getLe32(b)) + " bytes, its chunk holds " +
                       std::to_string(strf.size));
  }
  AviReader& reader = list.reader();
  const uint32_t compression = getLe32(b + 16);
  const bool bitmapSubtitle = fourccEqual(compression, kPmsb);
  AviVideoFormat* record =
      bitmapSubtitle
          ? claimRecord(reader.bitmapSubtitleFormats, &reader.bitmapSubtitleCount, entry, kChunkKindBitmapSubtitle)
          : claimRecord(reader.videoFormats, &reader.videoCount, entry, kChunkKindVideo);
  if (!record) return list.refuseWhole(tooMany(bitmapSubtitle ? "bitmap-subtitle" : "video"));
  const AviStreamHeader& h = entry->header;
  record->rate = h.rate;
  record->scale = h.scale;
  record->width = getLe32(b + 4);
  record->height = getLe32(b + 8);
  fourccToString(h.handler, record->eightCC);
  fourccToString(compression, record->eightCC + 4);
  record->quality = h.quality;
  // A bitmap-subtitle stream is described by its format alone.
  if (bitmapSubtitle) return true;
  ChunkHeader chunk;
  if (list.lookFor(kStrd, &chunk) && !readStreamData(list, chunk, record)) return false;
  if (list.lookFor(kStrn, &chunk)) return readName(list, chunk, &record->nameLength, &record->name);
  return true;
}

// Notes where the stream's OpenDML super index lies among the chunks after those read above. The search stops
// at a child that does not lie wholly inside the file, without marking the list: files that open without it
// open with it.
void findSuperIndex(ListReader& list, AviStreamEntry* entry) {
  ChunkHeader chunk;
  while (list.holds(list.list()->cursor, 8) && list.next(&chunk)) {
    if (fourccEqual(chunk.id, kIndx) && list.holds(chunk.dataPosition(), chunk.size)) {
      entry->superIndexPosition = chunk.dataPosition();
      entry->superIndexSize = chunk.size;
      return;
    }
  }
}

bool readStreamList(AviReader& reader, ChunkContext* strl, int64_t fileSize) {
  ListReader list(reader, strl, fileSize, "stream " + std::to_string(reader.streamCount));
  if (reader.streamCount >= kAviMaxStreams) {
    return list.refuseWhole("it has more than " + std::to_string(kAviMaxStreams) + " stream lists");
  }
  AviStreamEntry* entry = &reader.streams[reader.streamCount++];
  entry->kind = kChunkKindUnknown;
  entry->kindIndex = -1;
  static constexpr char kStreamHeader[] = "its stream header (\"strh\")";
  ChunkHeader strh;
  uint8_t b[avi::kStreamHeaderSize];
  if (!list.next(&strh) || !fourccEqual(strh.id, kStrh)) return list.refuseMissing(kStreamHeader);
  if (strh.size < avi::kStreamHeaderSize) {
    return list.refuse(std::string(kStreamHeader) + " holds " + std::to_string(strh.size) + " bytes, fewer than " +
                       std::to_string(avi::kStreamHeaderSize));
  }
  if (!list.readData(strh, kStreamHeader, b, sizeof b)) return false;
  entry->header = avi::decodeStreamHeader(b, sizeof b);
  const uint32_t type = entry->header.type;
  bool ok = true;
  if (type == fourccFromChars("auds")) {
    ok = readAudioStream(list, entry);
  } else if (type == fourccFromChars("txts")) {
    ok = readTextStream(list, entry);
  } else if (type == fourccFromChars("vids")) {
    ok = readVideoStream(list, entry);
  }
  if (ok) findSuperIndex(list, entry);
  return ok;
}

// The OpenDML header list: the total frame count is the first value of its first chunk.
bool readOpenDmlList(AviReader& reader, ChunkContext* odml, int64_t fileSize) {
  ListReader list(reader, odml, fileSize);
  ChunkHeader first;
  uint8_t b[4];
  if (!list.next(&first)) return !list.failed();
  if (!list.readData(first, "its OpenDML header (\"dmlh\")", b, sizeof b)) return false;
  reader.odmlTotalFrames = getLe32(b);
  return true;
}

}  // namespace

bool readHeaderList(AviReader& reader, ChunkContext* hdrl, int64_t fileSize) {
  ListReader list(reader, hdrl, fileSize);
  ChunkHeader avih;
  uint8_t b[avi::kMainHeaderSize];
  if (atListEnd(hdrl) || !list.next(&avih) || !fourccEqual(avih.id, kAvih)) {
    return list.refuse("its header list (\"hdrl\") does not begin with a main header (\"avih\")");
  }
  if (!list.readData(avih, "its main header (\"avih\")", b, sizeof b)) return false;
  reader.mainHeader = avi::decodeMainHeader(b);
  while (!list.failed() && !atListEnd(hdrl)) {
    if (nextChunkHeader(hdrl) != kList) continue;
    ChunkContext* child = enterList(hdrl, hdrl->file);
    if (!child) {
      list.fail(kChunkReadError);
      break;
    }
    bool ok = true;
    if (child->listType == fourccFromChars("strl")) {
      ok = readStreamList(reader, child, fileSize);
    } else if (child->listType == fourccFromChars("odml")) {
      ok = readOpenDmlList(reader, child, fileSize);
    }
    ok = ok && child->errorFlags == 0;
    leaveList(child);
    if (!ok) return list.fail();
  }
  if (!list.failed()) return true;
  // A walk that could not read on: most often a file that ends inside its header list.
  if (hdrl->end > fileSize) return refuseFile(reader, endsInsideHeaderList(fileSize));
  return refuseFile(reader, "its header list (\"hdrl\") cannot be read");
}

bool readMetadataList(AviReader& reader, ChunkContext* pmdt, int64_t fileSize) {
  ListReader list(reader, pmdt, fileSize);
  while (!list.failed() && !atListEnd(pmdt)) {
    ChunkHeader chunk;
    if (nextChildChunk(pmdt, &chunk) != kMtda) continue;
    reader.metadata.found = 1;
    if (!list.holds(chunk.dataPosition(), chunk.size)) {
      return list.refuseOutside("its metadata chunk (\"MTDA\")", chunk);
    }
    // A later metadata chunk replaces an earlier one.
    std::vector<uint8_t> bytes(chunk.size);
    if (!list.readAt(chunk.dataPosition(), bytes.data(), bytes.size())) return false;
    reader.metadataBytes = std::move(bytes);
    reader.metadata.size = chunk.size;
    reader.metadata.data = reader.metadataBytes.empty() ? nullptr : reader.metadataBytes.data();
  }
  return !list.failed();
}
