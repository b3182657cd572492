// Any bytes opened as an AVI file: the reader refuses them or reads them, and every getter stays within what it
// read. Seeds in fuzz/corpus/fuzz_avi_reader:
//   build-fuzz/fuzz/fuzz_avi_reader -max_total_time=60 fuzz/corpus/fuzz_avi_reader
#include "avi/avi_reader.h"

#include <sys/mman.h>
#include <unistd.h>
#include <string>

namespace {

// Reads every byte of a block the reader hands out.
uint32_t touch(const uint8_t* bytes, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; bytes && i < length; ++i) sum += bytes[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = ::memfd_create("fuzz.avi", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  AviReader* reader = aviin_open(path, static_cast<int>(size & 1));
  if (!reader) return 0;
  volatile uint32_t sink = 0;
  int32_t count = 0, withData = 0;
  aviin_get_summary(reader, &count, &withData);
  for (int32_t n = -1; n <= count; ++n) {
    int32_t type;
    uint32_t length;
    AviVideoFormat video;
    AviAudioFormat audio;
    aviin_get_track_type(reader, n, &type);
    if (aviin_get_video_format(reader, n, &video, &length) == 0)
      sink = sink + touch(video.name, video.nameLength) + touch(video.streamData, video.streamDataSize);
    if (aviin_get_audio_format(reader, n, &audio) == 0) sink = sink + touch(audio.name, audio.nameLength);
    aviin_get_bitmap_subtitle_format(reader, n, &video, &length);
  }
  AviMetadataBlock metadata{};
  aviin_get_metadata(reader, &metadata);
  sink = sink + touch(metadata.data, metadata.size);
  int32_t stream, kind;
  uint32_t chunkSize, key;
  for (int32_t n = 0; n < 4096 && aviin_get_index_entry(reader, n, &stream, &kind, &chunkSize, &key) == 0; ++n) {
  }
  aviin_close(reader);
  return 0;
}
