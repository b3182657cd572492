// avitool: looks inside AVI files with the library's own reader.
//
//   avitool dump FILE   one line per stream, then the summary, the idx1 entry count and the metadata size
//
// Exit status: 0 done, 1 the reader refuses the file, 2 wrong usage.

#include "avi/avi_reader.h"

#include <cstdio>
#include <string>

namespace {

// Printable ASCII as it is, anything else as '.'.
std::string printableFourcc(uint32_t value) {
  // Four characters and the terminating zero that the conversion to std::string on return relies
  // on.
  char text[5];
  fourccToString(value, text);
  for (int i = 0; i < 4; ++i) {
    // Zero bytes become dots too, so the result is always four characters long: the value 0 gives
    // "....". Bytes from 0x80 up fail one of the two tests whether char is signed or not.
    if (text[i] < 0x20 || text[i] > 0x7E) text[i] = '.';
  }
  return text;
}

// A stream name without its trailing zero bytes; control characters shown as '.'.
std::string printableName(const uint8_t* name, uint32_t length) {
  while (length > 0 && name[length - 1] == 0) --length;
  std::string text;
  // Bytes from 0x80 up pass through unchanged, so multi-byte text survives; a zero inside the name
  // becomes a dot.
  for (uint32_t i = 0; i < length; ++i) text.push_back(name[i] < 0x20 || name[i] == 0x7F ? '.' : char(name[i]));
  return text;
}

const char* kindName(int32_t kind) {
  switch (kind) {
    case kChunkKindAudio:
      return "audio";
    case kChunkKindVideo:
      return "video";
    case kChunkKindTextSubtitle:
      return "text subtitle";
    case kChunkKindBitmapSubtitle:
      return "bitmap subtitle";
    case kChunkKindChapter:
      return "chapter";
    default:
      return "unknown";
  }
}

// The kind decides which format call applies, so it is fetched first. Kind and header start at
// zero, which is what gets printed if a call leaves them untouched.
void printStream(AviReader* reader, int32_t n) {
  int32_t kind = 0;
  aviin_get_track_type(reader, n, &kind);
  AviStreamHeader header{};
  aviin_get_stream_header(reader, n, &header);
  // Streams other than video, bitmap subtitle and audio keep these dashes and an empty name.
  std::string compression = "-", size = "-", name;
  // Both kinds fill the same format structure and differ only in the call that delivers it.
  if (kind == kChunkKindVideo || kind == kChunkKindBitmapSubtitle) {
    AviVideoFormat format;
    uint32_t length;
    if (kind == kChunkKindVideo) {
      aviin_get_video_format(reader, n, &format, &length);
    } else {
      aviin_get_bitmap_subtitle_format(reader, n, &format, &length);
    }
    // The code printed is the one in bytes 4 to 7 of eightCC.
    compression = printableFourcc(fourccFromChars(format.eightCC + 4));
    size = std::to_string(format.width) + "x" + std::to_string(format.height);
    name = printableName(format.name, format.nameLength);
  } else if (kind == kChunkKindAudio) {
    AviAudioFormat format;
    aviin_get_audio_format(reader, n, &format);
    char tag[16];
    // At least four hex digits, padded with zeros: 0x55 prints as 0x0055. Even eight digits would
    // fit the buffer.
    std::snprintf(tag, sizeof tag, "0x%04X", format.formatTag);
    compression = tag;
    size = std::to_string(format.channels) + " ch " + std::to_string(format.samplesPerSecond) + " Hz";
    name = printableName(format.name, format.nameLength);
  }
  // The temporary strings behind the c_str() calls live until printf returns.
  std::printf(
      "stream %d: %s (%d), type \"%s\", handler \"%s\", compression \"%s\", size %s, rate/scale %u/%u, "
      "length %u, name \"%s\"\n",
      n, kindName(kind), kind, printableFourcc(header.type).c_str(), printableFourcc(header.handler).c_str(),
      compression.c_str(), size.c_str(), header.rate, header.scale, header.length, name.c_str());
}

int dump(const std::string& path) {
  std::string refusal;
  // A null reader means refusal, with the reason in the string; there is nothing to close on that
  // path.
  AviReader* reader = aviin_open(path, 0, &refusal);
  if (!reader) {
    std::fprintf(stderr, "avitool: %s: not an AVI file the reader accepts (%s)\n", path.c_str(), refusal.c_str());
    return 1;
  }
  int32_t streamCount = 0, withStreamData = 0;
  aviin_get_summary(reader, &streamCount, &withStreamData);
  for (int32_t n = 0; n < streamCount; ++n) printStream(reader, n);
  AviMainHeader main{};
  aviin_get_main_header(reader, &main);
  uint32_t odmlTotalFrames = 0;
  aviin_get_odml_total_frames(reader, &odmlTotalFrames);
  std::printf(
      "summary: %d streams, %d video streams with stream data, main header %ux%u, %u frames, %u us per "
      "frame, OpenDML frames %u\n",
      streamCount, withStreamData, main.width, main.height, main.totalFrames, main.microSecondsPerFrame,
      odmlTotalFrames);
  // entries is both the index asked for and the running count: the loop ends at the first index
  // that gives a nonzero result, and entries then equals the number of successful calls. The other
  // four variables only receive values that are not used.
  int32_t entries = 0, stream, kind;
  uint32_t size, key;
  while (aviin_get_index_entry(reader, entries, &stream, &kind, &size, &key) == 0) ++entries;
  // Asked separately because a count of zero cannot tell an empty index from an absent one.
  if (!aviin_has_idx1(reader)) {
    std::printf("idx1: none\n");
  } else {
    std::printf("idx1: %d entries\n", entries);
  }
  // Zeroed first, so found reads as false unless the call sets it.
  AviMetadataBlock metadata{};
  aviin_get_metadata(reader, &metadata);
  if (metadata.found) {
    std::printf("metadata: %u bytes\n", metadata.size);
  } else {
    std::printf("metadata: none\n");
  }
  aviin_close(reader);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when both arguments exist.
  if (argc != 3 || std::string(argv[1]) != "dump") {
    std::fprintf(stderr, "usage: avitool dump FILE\n");
    return 2;
  }
  return dump(argv[2]);
}
