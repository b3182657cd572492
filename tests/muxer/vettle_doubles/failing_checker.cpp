// A checker library whose entry fails after writing part of the record, as no well-behaved checker does: the
// muxer must take nothing from a failed call.

#include "pemu/library_entries.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) int getVideoInformation(int, const char* const*, ProgressCallback,
                                                                          void*, VideoInformation* info) {
  if (info) {
    info->audioTrackCount = 3;
    info->subtitleTrackCount = 2;
    std::memcpy(info->audioTracks[0].chunkId, "01wb", 5);
  }
  return 1;
}
