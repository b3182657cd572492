#pragma once
// The checks of bitmap-subtitle chunks in the all-chunks pass: the size limit, and the start time at the head of
// each subtitle packet against the video frames already seen. Findings are diagnostic lines printed with
// --error; none of them fails the check.

#include "checker/check_state.h"

namespace vettle {

inline constexpr uint32_t kSubtitleChunkLimit = 53220;  // bytes
inline constexpr int32_t kSubtitleLeadFrames = 3;
inline constexpr uint32_t kSubtitleTimecodeLength = 27;  // "[HH:MM:SS.mmm-HH:MM:SS.mmm]"

// The start frame of a packet's time text: the start time's digits in milliseconds, times the frames per second
// and 0.001 in single precision, truncated. The characters are read as they are.
int32_t checkSubtitleTimecode(const uint8_t* chunk, float framesPerSecond);

// One "sb" chunk of stream `stream`: its slot is the stream's place among the bitmap-subtitle streams; the
// chunk id is noted for the result record, then the size and (for chunks that hold a whole time text) the timing
// are checked.
void checkSubtitleChunk(CheckState& state, int32_t stream, const char* chunkId, const uint8_t* chunk, uint32_t size);

}  // namespace vettle
