/*
 * Copies the summary of a run into the caller's fixed-size record, narrowing and limiting values
 * to the record's fields. A file that was not opened takes an early exit with a cleared record.
 * Otherwise the video fields come first, then the audio and subtitle entries up to the record's
 * track limit, then chapters, profile and codec text. Entries beyond the stored counts are not
 * touched, so readers must go by the counts.
 */
#include "checker/result_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vettle {
namespace {

// The name's first `length` bytes: copied up to its own NUL, the rest of those bytes zero.
void copyName(const StreamName& from, char (&name)[32], int32_t& nameLength) {
  nameLength = from.length;
  // The length must lie within 0..32, the size of the target. No terminator is added when the
  // source has no NUL within that length, so readers need nameLength.
  std::strncpy(name, from.bytes, static_cast<size_t>(from.length));
}

// Whole seconds of `frames` at rate / scale frames a second: frames x scale / rate, exact and truncated (a float
// frame rate loses a second over 30000 frames at 30000/1001); 0 without a frame rate.
int32_t durationSeconds(uint32_t frames, uint32_t rate, uint32_t scale) {
  if (rate == 0 || scale == 0) return 0;
  // The product of two 32-bit values fits in 64 bits, so nothing is lost before the division:
  // 30000 frames at 30000/1001 give 30000 x 1001 / 30000 = 1001 seconds.
  const uint64_t seconds = uint64_t{frames} * scale / rate;
  return static_cast<int32_t>(std::min<uint64_t>(seconds, std::numeric_limits<int32_t>::max()));
}

int32_t formatCode(uint16_t tag, int32_t unchanged) {
  switch (tag) {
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

}  // namespace

void fillVideoInformation(const CheckSummary& summary, VideoInformation& info) {
  if (!summary.opened) {
    std::memset(&info, 0, sizeof info);
    // Zero is a valid profile index, so "no profile" has to be set explicitly after the clearing.
    info.profile = -1;
    return;
  }
  info.videoBitrate = summary.averageBitrate;
  info.width = static_cast<uint16_t>(summary.width);
  info.height = static_cast<uint16_t>(summary.height);
  info.duration = durationSeconds(summary.durationFrames, summary.rate, summary.scale);
  info.rate = summary.rate;
  info.scale = summary.scale;
  std::memcpy(info.fourCC, summary.lastVideoChunkId, 4);
  info.fourCC[4] = '\0';

  info.audioTrackCount = std::min<int32_t>(static_cast<int32_t>(summary.audio.size()), kRecordTracks);
  for (int32_t i = 0; i < info.audioTrackCount; ++i) {
    const AudioTrackSummary& track = summary.audio[static_cast<size_t>(i)];
    VideoAudioTrackInfo& entry = info.audioTracks[i];
    // The entry's present code is passed in so that a tag without a mapping writes the same value
    // back.
    entry.formatCode = formatCode(track.formatTag, entry.formatCode);
    entry.bitrate = static_cast<int32_t>(track.averageBytesPerSecond * 8);
    entry.sampleRate = static_cast<int32_t>(track.samplesPerSecond);
    entry.channels = static_cast<int16_t>(track.channels);
    std::memcpy(entry.chunkId, track.chunkId, sizeof entry.chunkId);
    copyName(track.name, entry.name, entry.nameLength);
  }
  info.subtitleTrackCount = std::min<int32_t>(static_cast<int32_t>(summary.subtitles.size()), kRecordTracks);
  for (int32_t i = 0; i < info.subtitleTrackCount; ++i) {
    const SubtitleTrackSummary& track = summary.subtitles[static_cast<size_t>(i)];
    VideoSubtitleTrackInfo& entry = info.subtitleTracks[i];
    std::memcpy(entry.chunkId, track.chunkId, sizeof entry.chunkId);
    copyName(track.name, entry.name, entry.nameLength);
  }
  info.chapterCount = std::min(summary.chapterStreams, kRecordTracks);
  info.profile = summary.profile;
  std::memcpy(info.eightCC, summary.eightCC, sizeof info.eightCC);
}

}  // namespace vettle
