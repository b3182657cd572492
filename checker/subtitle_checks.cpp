/*
 * Checks each bitmap-subtitle chunk against a size limit and against the number of video frames
 * counted so far. The stream number leads to a subtitle slot, which collects the findings as
 * flags, while matching lines go to the error report. The timing check also remembers the last
 * slot and frame count in the shared state, so chunks must arrive in file order.
 */
#include "checker/subtitle_checks.h"

#include <cstdint>
#include <cstring>

namespace vettle {
namespace {

int digit(uint8_t c) { return static_cast<int>(c) - '0'; }

void checkSubtitleTiming(CheckState& state, const uint8_t* chunk, int32_t slotIndex) {
  SubtitleSlot& slot = state.subtitles[static_cast<size_t>(slotIndex)];
  const int32_t start = checkSubtitleTimecode(chunk, state.framesPerSecond);
  const int32_t seen = state.videoFrames;
  // A late subtitle also meets the next condition, since its lead is negative, so both flags are
  // set and both lines printed.
  if (seen > start) {
    slot.framesBeforeStart = true;
    state.report.errorLine("E video frames before subtitle start timecode (track %d vid %d timecode# %d)\n", slotIndex,
                           seen, start);
  }
  // Widened because start can be INT32_MIN, where a 32-bit subtraction would overflow. With no
  // frames seen, a start at frame 2 is flagged and one at frame 3 is not.
  if (static_cast<int64_t>(start) - seen < kSubtitleLeadFrames) {
    slot.tooFewFramesBefore = true;
    state.report.errorLine("E Less than %d video frames before subtitle (track %d vid %d subtitle %d)\n",
                           kSubtitleLeadFrames, slotIndex, seen, start);
  }
  // Only back-to-back chunks of one slot count, as a chunk of another slot replaces the remembered
  // pair. Subtitles ahead of the first video frame are exempt.
  if (state.previousSubtitleSlot == slotIndex && state.videoFramesAtPreviousSubtitle == seen && seen != 0) {
    slot.staticVideo = true;
    state.report.errorLine("E video static between subtitles (track %d vid %d subtitle %d)\n", slotIndex, seen, start);
  } else {
    state.previousSubtitleSlot = slotIndex;
    state.videoFramesAtPreviousSubtitle = seen;
  }
}

}  // namespace

int32_t checkSubtitleTimecode(const uint8_t* chunk, float framesPerSecond) {
  // Reads fixed columns: "[00:01:02.500" gives 60000 + 2000 + 500 = 62500 ms, which at 25 frames
  // per second is 1562.5, so frame 1562. The 64-bit sum leaves room for the large values non-digit
  // characters can produce.
  const int64_t ms = int64_t{digit(chunk[1]) * 10 + digit(chunk[2])} * 3600000 +
                     int64_t{digit(chunk[4]) * 10 + digit(chunk[5])} * 60000 +
                     int64_t{digit(chunk[7]) * 10 + digit(chunk[8])} * 1000 + digit(chunk[10]) * 100 +
                     digit(chunk[11]) * 10 + digit(chunk[12]);
  const float frames = static_cast<float>(ms) * framesPerSecond * 0.001f;
  // Characters that are not digits can make any value; the frame number stays inside its type.
  if (!(frames > -2147483648.0f)) return INT32_MIN;
  // INT32_MAX has no exact float, so the bound is 2^31 itself. NaN has already left through the
  // negated test above.
  if (!(frames < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(frames);
}

void checkSubtitleChunk(CheckState& state, int32_t stream, const char* chunkId, const uint8_t* chunk, uint32_t size) {
  if (stream < 0 || stream >= state.streamCount ||
      state.streamKind[static_cast<size_t>(stream)] != kChunkKindBitmapSubtitle) {
    return;
  }
  const int32_t slotIndex = state.streamKindIndex[static_cast<size_t>(stream)];
  if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= state.subtitles.size()) return;
  SubtitleSlot& slot = state.subtitles[static_cast<size_t>(slotIndex)];
  std::memcpy(slot.chunkId, chunkId, sizeof slot.chunkId);

  if (size > kSubtitleChunkLimit) {
    slot.oversizeChunk = size;
    state.report.errorLine("E SUB TITLE Chunk size %d > MAX_LIMIT %d track %d\n", static_cast<int>(size),
                           static_cast<int>(kSubtitleChunkLimit), slotIndex);
  }
  // A chunk over the size limit still gets its timing checked; one too short for the time text
  // does not.
  if (size >= kSubtitleTimecodeLength) checkSubtitleTiming(state, chunk, slotIndex);
}

}  // namespace vettle
