/*
 * Opens an AVI file, walks its outermost list once and then answers queries from what that walk
 * stored in the AviReader. aviin_open runs the walk, which passes the header and metadata lists to
 * their own readers and stops inside the movi list, leaving it as the current context. Any failure
 * records a reason through refuseFile, and the half-built reader is released by aviin_close. The
 * getters check their arguments before they write any output; only the index entries are loaded
 * later, on the first request for one.
 */
#include "avi/avi_reader.h"

#include "avi/avi_reader_state.h"

#include "avi/header_list_reader.h"
#include "avi/idx1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kList = fourccFromChars("LIST");

// A FourCC as text in a reason: its four characters, or its bytes where they are not all printable.
std::string quotedFourcc(uint32_t value) {
  // Four characters and the terminating zero.
  char text[5];
  fourccToString(value, text);
  for (int i = 0; i < 4; ++i) {
    // Where char is signed, bytes from 0x80 up are negative and fall under the first test; where
    // it is unsigned, the second one catches them.
    if (text[i] < 0x20 || text[i] > 0x7E) {
      // The bytes in file order.
      char hex[12];
      // Without the casts a signed 0xFF would be widened and print as FFFFFFFF, too long for the
      // 11 characters and the terminator that hex holds.
      std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X", static_cast<uint8_t>(text[0]),
                    static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2]), static_cast<uint8_t>(text[3]));
      return std::string("the bytes ") + hex;
    }
  }
  return std::string("\"") + text + "\"";
}

std::string endsInside(int64_t fileSize, const char* where) {
  return "the file ends at byte " + std::to_string(fileSize) + ", " + where;
}

// Reads the outermost list's children up to the movi list, which becomes the reader's current context.
bool readHeaders(AviReader& reader) {
  AviFile* file = reader.file;
  const int64_t fileSize = aviFileSize(file);
  if (fileSize < 0) return refuseFile(reader, std::string("its size cannot be read: ") + std::strerror(errno));
  if (fileSize < 12) {
    return refuseFile(reader, fileSize == 0
                                  ? std::string("it is empty")
                                  : "it holds " + std::to_string(fileSize) + " bytes, too few for a RIFF header");
  }
  ChunkContext* outer = enterList(nullptr, file);
  if (!outer) return refuseFile(reader, "its RIFF header cannot be read");
  // Stored at once, so that aviin_close can release the context whichever later check refuses the
  // file.
  reader.context = outer;
  if (outer->id != fourccFromChars("RIFF") && outer->id != fourccFromChars("MRIF")) {
    return refuseFile(reader, "it begins with " + quotedFourcc(outer->id) + ", not \"RIFF\"");
  }
  if (!fourccEqual(outer->listType, fourccFromChars("AVI "))) {
    return refuseFile(reader, "its RIFF form is " + quotedFourcc(outer->listType) + ", not \"AVI \"");
  }
  // Kept for aviin_get_index_entry, which hands it to loadIdx1 as a limit long after this walk is
  // over.
  reader.outerListEnd = outer->end;
  reader.idx1Position = locateIdx1(file);
  // The index search moved the file; the walk starts again at the first child.
  if (aviFileSeek(file, outer->cursor, 0) != 0) return refuseFile(reader, "its first list cannot be reached");

  // The loop ends in one of three ways, told apart below: an error flag is set, the list runs out,
  // or movi is found and becomes the context.
  while (!outer->errorFlags && !atListEnd(outer)) {
    // Children that are not lists are passed over.
    if (nextChunkHeader(outer) != kList) continue;
    ChunkContext* list = enterList(outer, file);
    if (!list) {
      // Sets the same flag as a failed walk, so the check after the loop refuses both cases.
      outer->errorFlags |= kChunkReadError;
      break;
    }
    // This list is not left again: the reader stays inside it, while the other lists are left as
    // soon as they are handled.
    if (list->listType == fourccFromChars("movi")) {
      reader.context = list;
      break;
    }
    // Copied while the list is still entered, because the refusal text needs it after leaveList.
    const uint32_t type = list->listType;
    bool ok = true;
    if (type == fourccFromChars("hdrl")) {
      ok = readHeaderList(reader, list, fileSize);
    } else if (type == fourccFromChars("PMDT")) {
      ok = readMetadataList(reader, list, fileSize);
    }
    // Done before ok is examined, so a list that could not be read is left as well.
    leaveList(list);
    if (!ok) return refuseFile(reader, "its " + quotedFourcc(type) + " list cannot be read");
  }
  if (outer->errorFlags) {
    // The walk could not read on: a file cut short before its movie data, as a rule.
    return refuseFile(reader, outer->end > fileSize ? endsInside(fileSize, "before its movie data list (\"movi\")")
                                                    : std::string("its RIFF list cannot be read"));
  }
  // The context still being the outer list means that the walk reached the end without meeting
  // movi.
  if (reader.context == outer) return refuseFile(reader, "it has no movie data list (\"movi\")");
  // A movi list without chunks belongs to a finished file only when an index follows it.
  if (atListEnd(reader.context) && reader.idx1Position == 0) {
    return refuseFile(reader, "its movie data list (\"movi\") holds no chunk and no index follows it");
  }
  return true;
}

// The record of stream n in the table of `kind`, or null when stream n is of another kind.
template <typename Record>
const Record* recordOfKind(const AviReader& reader, int32_t n, int32_t kind, const Record* table) {
  // n indexes the table unchecked, so callers test it with isStream first. kindIndex is the
  // position among streams of the same kind: if stream 0 is video and stream 1 is the first audio
  // stream, stream 1 has audio record 0.
  const AviStreamEntry& entry = reader.streams[n];
  return entry.kind == kind && entry.kindIndex >= 0 ? &table[entry.kindIndex] : nullptr;
}

// Covers the null reader too, so getters that take a stream number need no other guard.
bool isStream(const AviReader* reader, int32_t n) { return reader && n >= 0 && n < reader->streamCount; }

}  // namespace

bool refuseFile(AviReader& reader, std::string reason) {
  // The first reason wins. A precise one recorded deep inside a header list is not replaced by the
  // general "list cannot be read" that readHeaders adds on the way out.
  if (reader.refusal.empty()) reader.refusal = std::move(reason);
  return false;
}

AviReader* aviin_open(const std::string& path, int swapped, std::string* refusal) {
  if (refusal) refusal->clear();
  auto* reader = new (std::nothrow) AviReader;
  if (!reader) {
    if (refusal) *refusal = "memory ran short";
    return nullptr;
  }
  reader->swapped = swapped;
  reader->file = aviFileOpen(path, kAviReadBinary);
  bool ok = false;
  if (!reader->file) {
    // aviFileOpen restores errno after printing its own message, so the reason is still that of
    // the failed open.
    refuseFile(*reader, std::string("it cannot be opened: ") + std::strerror(errno));
  } else {
    // Running out of memory while the tables are filled becomes an ordinary refusal, and the
    // reader is still closed below.
    try {
      ok = readHeaders(*reader);
    } catch (const std::bad_alloc&) {
      ok = refuseFile(*reader, "memory ran short");
    }
  }
  if (!ok) {
    // The reason has to be moved out before aviin_close deletes the reader that owns it.
    if (refusal) *refusal = reader->refusal.empty() ? "its headers cannot be read" : std::move(reader->refusal);
    aviin_close(reader);
    return nullptr;
  }
  return reader;
}

void aviin_close(AviReader* reader) {
  if (!reader) return;
  freeChunkContexts(reader->context);
  // The file is missing when aviin_open calls this after a failed open.
  if (reader->file) aviFileClose(reader->file);
  delete reader;
}

int aviin_get_summary(AviReader* reader, int32_t* streamCount, int32_t* strdVideoCount) {
  if (!reader) return 1;
  int32_t withStreamData = 0;
  // Each comparison adds 1 or 0, so only videos whose flag is exactly 1 are counted.
  for (int32_t i = 0; i < reader->videoCount; ++i) withStreamData += reader->videoFormats[i].hasStreamData == 1;
  *streamCount = reader->streamCount;
  *strdVideoCount = withStreamData;
  return 0;
}

int aviin_get_track_type(AviReader* reader, int32_t n, int32_t* type) {
  if (!isStream(reader, n)) return 1;
  *type = reader->streams[n].kind;
  return 0;
}

int aviin_get_video_format(AviReader* reader, int32_t n, AviVideoFormat* format, uint32_t* length) {
  if (!isStream(reader, n)) return 1;
  // A null record, for a stream of another kind, yields a zeroed format, yet the length still
  // comes from that stream's own header.
  const AviVideoFormat* record = recordOfKind(*reader, n, kChunkKindVideo, reader->videoFormats);
  *format = record ? *record : AviVideoFormat{};
  *length = reader->streams[n].header.length;
  return 0;
}

int aviin_get_audio_format(AviReader* reader, int32_t n, AviAudioFormat* format) {
  if (!isStream(reader, n)) return 1;
  const AviAudioFormat* record = recordOfKind(*reader, n, kChunkKindAudio, reader->audioFormats);
  *format = record ? *record : AviAudioFormat{};
  return 0;
}

int aviin_get_bitmap_subtitle_format(AviReader* reader, int32_t n, AviVideoFormat* format, uint32_t* length) {
  if (!isStream(reader, n)) return 1;
  // Bitmap subtitles use the same record type as video but have a table of their own.
  const AviVideoFormat* record = recordOfKind(*reader, n, kChunkKindBitmapSubtitle, reader->bitmapSubtitleFormats);
  *format = record ? *record : AviVideoFormat{};
  *length = reader->streams[n].header.length;
  return 0;
}

int aviin_get_index_entry(AviReader* reader, int32_t n, int32_t* stream, int32_t* kind, uint32_t* size,
                          uint32_t* keyFlag) {
  // Here n numbers index entries, not streams, so isStream does not apply.
  if (!reader || reader->idx1Position == 0 || n < 0) return 1;
  if (!reader->indexLoaded) {
    // The whole index is read once; every later look-up is served from memory.
    reader->indexLoaded = true;
    // The loaded flag is already set at this point, so a failed load is not tried again;
    // indexUsable then makes every later call return 1.
    reader->indexUsable = loadIdx1(reader->file, reader->idx1Position, reader->outerListEnd, &reader->indexBytes);
  }
  // Widened to 64 bits before multiplying, so a large n cannot wrap round to a small offset.
  const uint64_t offset = static_cast<uint64_t>(n) * kIndexEntrySize;
  // The entry must fit whole: with 16-byte entries, n = 3 starts at byte 48 and needs 64 bytes
  // loaded. A partial entry at the end is refused.
  if (!reader->indexUsable || offset + kIndexEntrySize > reader->indexBytes.size()) return 1;
  const uint8_t* entry = reader->indexBytes.data() + offset;
  // An entry holds the chunk id at byte 0, its flags at 4 and its size at 12.
  const uint32_t id = getLe32(entry);
  *stream = chunkStreamNumber(id, reader->swapped);
  *kind = chunkKind(id, reader->swapped);
  *size = getLe32(entry + 12);
  *keyFlag = getLe32(entry + 4) & kIndexKeyFrame;
  return 0;
}

int aviin_get_main_header(AviReader* reader, AviMainHeader* header) {
  if (!reader) return 1;
  *header = reader->mainHeader;
  return 0;
}

int aviin_get_stream_header(AviReader* reader, int32_t n, AviStreamHeader* header) {
  if (!isStream(reader, n)) return 1;
  *header = reader->streams[n].header;
  return 0;
}

int aviin_get_odml_total_frames(AviReader* reader, uint32_t* totalFrames) {
  if (!reader) return 1;
  *totalFrames = reader->odmlTotalFrames;
  return 0;
}

int aviin_has_idx1(AviReader* reader) { return reader && reader->idx1Position != 0 ? 1 : 0; }

int aviin_get_metadata(AviReader* reader, AviMetadataBlock* metadata) {
  if (!reader) return 1;
  *metadata = reader->metadata;
  return 0;
}

int aviin_get_kind_count(AviReader* reader, int32_t kind, int32_t* count) {
  if (!reader) return 1;
  switch (kind) {
    case kChunkKindVideo:
      *count = reader->videoCount;
      return 0;
    case kChunkKindAudio:
      *count = reader->audioCount;
      return 0;
    case kChunkKindTextSubtitle:
      *count = reader->textSubtitleCount;
      return 0;
    case kChunkKindBitmapSubtitle:
      *count = reader->bitmapSubtitleCount;
      return 0;
    case kChunkKindChapter:
      *count = reader->chapterCount;
      return 0;
    // A kind without a table leaves *count as it was.
    default:
      return 1;
  }
}

int aviin_get_super_index_location(AviReader* reader, int32_t n, int64_t* position, uint32_t* size) {
  if (!isStream(reader, n)) return 1;
  *position = reader->streams[n].superIndexPosition;
  *size = reader->streams[n].superIndexSize;
  return 0;
}
