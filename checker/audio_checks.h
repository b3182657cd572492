#pragma once
// The checks of audio chunks: the MPEG audio and AC-3 frame walks of the beginning pass (frames counted, frame
// boundaries followed across chunks) and the interleave check of the all-chunks pass (audio that runs ahead of
// the video). Findings are diagnostic lines printed with --error.

#include "checker/check_state.h"

namespace vettle {

inline constexpr float kAudioLeadLimit = 5.0f;  // seconds

// Both frame walks read only the `size` bytes at `chunk` (and, for MPEG audio, the bytes carried before them),
// wherever the frames of earlier chunks ended.
//
// One MPEG audio chunk: appended to the bytes carried over from the stream's last chunk, walked frame by frame;
// the bytes from the last frame start on are carried to the next chunk.
void checkMpegAudioChunk(CheckState& state, AudioSlot& slot, const uint8_t* chunk, uint32_t size);
// One AC-3 chunk: frames from where the last chunk's last frame ended; the excess of this chunk's last frame is
// kept for the next one. A frame that ends 4 or more bytes past this chunk's end spans it ("less than 1 audio
// frame"); one that ends less far past it, at its end or in its last 4 bytes leaves no header to find here.
void checkAc3Chunk(CheckState& state, AudioSlot& slot, int32_t stream, const uint8_t* chunk, uint32_t size);
// One audio chunk of the all-chunks pass: its duration is added to the slot's time, and a lead over the video of
// 5 s or more while more than 5 s of video remain is reported.
void checkAudioInterleave(CheckState& state, AudioSlot& slot, int32_t slotIndex, int32_t stream, uint32_t size);
// On the first video chunk of the all-chunks pass: every audio stream that has had no chunk yet.
void checkAudioBeforeVideo(CheckState& state, int32_t videoStream);

}  // namespace vettle
