// A stand-in for the checker library that checks nothing: it reads the video's headers and index through the AVI
// reader and fills the record as the checker would, so that the muxer's batch road runs end to end.
//
// Test knobs, read at every call:
//   PEMU_TEST_CHECKER_PROFILE  the profile to report (default -1, no profile met);
//   PEMU_TEST_CHECKER_COUNTS   "audio,subtitle": counts written over the filled ones, as a checker that
//                              misreports them would.

#include "avi/avi_reader.h"
#include "avi/fourcc.h"
#include "pemu/library_entries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaximumEntries = 8;

int32_t formatCode(uint16_t formatTag, int32_t unchanged) {
  switch (formatTag) {
    case 0x50:
      return 0;
    case 0x55:
      return 1;
    case 0x2000:
      return 2;
    case 1:
      return 3;
    default:
      return unchanged;
  }
}

void putChunkId(char* id, int32_t stream, int kind) { fourccToString(makeChunkId(stream, kind, 0), id); }

// The strn text as the checker copies it: nameLength is the size cut to 32, the copy stops at a NUL.
void putName(char (&name)[32], int32_t& nameLength, const uint8_t* text, uint32_t length) {
  nameLength = static_cast<int32_t>(length > 32 ? 32 : length);
  for (int32_t i = 0; i < nameLength && text && text[i]; ++i) name[i] = static_cast<char>(text[i]);
}

// The bitrate of the video stream's chunks as the index lists them, in kbit/s.
uint32_t videoBitrate(AviReader* reader, int32_t videoStream, double secondsPerFrame) {
  uint64_t bytes = 0;
  uint64_t chunks = 0;
  int32_t stream = 0;
  int32_t kind = 0;
  uint32_t size = 0;
  uint32_t keyFrame = 0;
  for (int32_t n = 0; aviin_get_index_entry(reader, n, &stream, &kind, &size, &keyFrame) == 0; ++n) {
    if (stream == videoStream && (kind == kChunkKindUncompressed || kind == kChunkKindVideo)) {
      bytes += size;
      ++chunks;
    }
  }
  const double seconds = static_cast<double>(chunks) * secondsPerFrame;
  return seconds > 0 ? static_cast<uint32_t>(8.0 / seconds * static_cast<double>(bytes) / 1024.0) : 0;
}

void fill(const char* path, VideoInformation* info) {
  AviReader* reader = aviin_open(path, 0);
  if (!reader) return;
  int32_t streams = 0;
  int32_t strdCount = 0;
  aviin_get_summary(reader, &streams, &strdCount);
  bool videoSeen = false;
  for (int32_t n = 0; n < streams; ++n) {
    int32_t type = 0;
    aviin_get_track_type(reader, n, &type);
    if (type == kChunkKindVideo && !videoSeen) {
      AviVideoFormat format{};
      uint32_t length = 0;
      aviin_get_video_format(reader, n, &format, &length);
      videoSeen = true;
      info->width = static_cast<uint16_t>(format.width);
      info->height = static_cast<uint16_t>(format.height);
      info->rate = format.rate;
      info->scale = format.scale;
      std::memcpy(info->eightCC, format.eightCC, sizeof info->eightCC);
      putChunkId(info->fourCC, n, kChunkKindVideo);
      const double secondsPerFrame = format.rate ? static_cast<double>(format.scale) / format.rate : 0.0;
      info->duration = static_cast<int32_t>(static_cast<double>(length) * secondsPerFrame);
      info->videoBitrate = videoBitrate(reader, n, secondsPerFrame);
    } else if (type == kChunkKindAudio && info->audioTrackCount < kMaximumEntries) {
      AviAudioFormat format{};
      aviin_get_audio_format(reader, n, &format);
      VideoAudioTrackInfo& entry = info->audioTracks[info->audioTrackCount++];
      entry.formatCode = formatCode(format.formatTag, entry.formatCode);
      entry.bitrate = static_cast<int32_t>(format.averageBytesPerSecond * 8);
      entry.sampleRate = static_cast<int32_t>(format.samplesPerSecond);
      entry.channels = static_cast<int16_t>(format.channels);
      putChunkId(entry.chunkId, n, kChunkKindAudio);
      putName(entry.name, entry.nameLength, format.name, format.nameLength);
    } else if (type == kChunkKindBitmapSubtitle && info->subtitleTrackCount < kMaximumEntries) {
      AviVideoFormat format{};
      uint32_t length = 0;
      aviin_get_bitmap_subtitle_format(reader, n, &format, &length);
      VideoSubtitleTrackInfo& entry = info->subtitleTracks[info->subtitleTrackCount++];
      putChunkId(entry.chunkId, n, kChunkKindBitmapSubtitle);
      putName(entry.name, entry.nameLength, format.name, format.nameLength);
    } else if (type == kChunkKindChapter && info->chapterCount < kMaximumEntries) {
      ++info->chapterCount;
    }
  }
  aviin_close(reader);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int getVideoInformation(int argc, const char* const* argv,
                                                                          ProgressCallback callback, void* context,
                                                                          VideoInformation* info) {
  if (!info) {
    if (callback) callback(context, -1, -1, "Data structure not passed in.");
    return 1;
  }
  const char* path = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-i") == 0) path = argv[i + 1];
  }
  if (!path) {
    if (callback) callback(context, -1, -1, "Error parsing options.");
    return 1;
  }
  info->profile = -1;
  fill(path, info);
  // The picture size shows that the file was found and read.
  std::printf("test checker: >%s< %ux%u\n", path, static_cast<unsigned>(info->width),
              static_cast<unsigned>(info->height));
  if (const char* profile = std::getenv("PEMU_TEST_CHECKER_PROFILE")) info->profile = std::atoi(profile);
  if (const char* counts = std::getenv("PEMU_TEST_CHECKER_COUNTS")) {
    std::sscanf(counts, "%d,%d", &info->audioTrackCount, &info->subtitleTrackCount);
  }
  return 0;
}
