#pragma once
// The result record of the checker library, filled for the muxer. It crosses a shared-library boundary, so its
// layout is fixed: natural alignment, the fields in this order, checked below.

#include <stdint.h>

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#endif

typedef struct VideoAudioTrackInfo {
  int32_t formatCode;  // 0 MPEG audio (0x50), 1 MP3 (0x55), 2 AC-3 (0x2000), 3 PCM (1)
  int32_t bitrate;     // bit/s
  int32_t sampleRate;
  int32_t channels;
  char chunkId[5];     // "NNwb" and a NUL, or all zero
  char name[32];       // strn text; not terminated when it fills all 32 bytes
  int32_t nameLength;  // strn size cut to 32
} VideoAudioTrackInfo;

typedef struct VideoSubtitleTrackInfo {
  char chunkId[5];  // "NNsb" and a NUL, or all zero
  char name[32];
  int32_t nameLength;
} VideoSubtitleTrackInfo;

typedef struct VideoInformation {
  uint32_t videoBitrate;  // kbit/s (1 kbit = 1024 bits), truncated
  int32_t profile;        // 0 HH, 1 PT, 2 HT, 3 HD; -1 none
  char eightCC[9];        // handler FourCC + compression FourCC + NUL
  uint16_t width;
  uint16_t height;
  uint32_t rate;
  uint32_t scale;
  int32_t duration;  // whole seconds
  char fourCC[5];    // id of the last video chunk read ("NNdc"/"NNdb") + NUL
  VideoAudioTrackInfo audioTracks[8];
  int32_t audioTrackCount;
  VideoSubtitleTrackInfo subtitleTracks[8];
  int32_t subtitleTrackCount;
  int32_t chapterCount;
} VideoInformation;

#ifdef __cplusplus
}

static_assert(sizeof(VideoAudioTrackInfo) == 60);
static_assert(offsetof(VideoAudioTrackInfo, chunkId) == 16);
static_assert(offsetof(VideoAudioTrackInfo, name) == 21);
static_assert(offsetof(VideoAudioTrackInfo, nameLength) == 56);
static_assert(sizeof(VideoSubtitleTrackInfo) == 44);
static_assert(offsetof(VideoSubtitleTrackInfo, name) == 5);
static_assert(offsetof(VideoSubtitleTrackInfo, nameLength) == 40);
static_assert(offsetof(VideoInformation, eightCC) == 8);
static_assert(offsetof(VideoInformation, width) == 18);
static_assert(offsetof(VideoInformation, rate) == 24);
static_assert(offsetof(VideoInformation, duration) == 32);
static_assert(offsetof(VideoInformation, fourCC) == 36);
static_assert(offsetof(VideoInformation, audioTracks) == 44);
static_assert(offsetof(VideoInformation, audioTrackCount) == 524);
static_assert(offsetof(VideoInformation, subtitleTracks) == 528);
static_assert(offsetof(VideoInformation, subtitleTrackCount) == 880);
static_assert(offsetof(VideoInformation, chapterCount) == 884);
static_assert(sizeof(VideoInformation) == 888);
#endif
