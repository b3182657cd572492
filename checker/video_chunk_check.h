#pragma once
// The video chunk check of the beginning pass: the chunk's VOP pattern, a header-only decode, and the findings
// on how B-VOPs are packed into chunks and which coding tools the stream uses.

#include "checker/check_state.h"

namespace vettle {

// Decodes the chunk's headers through the run's decoder and records what they show. Headers are read only for
// FourCC classes 0 and 1, and only once the decoder has accepted a VOL.
void checkVideoChunk(CheckState& state, int32_t stream, const uint8_t* chunk, uint32_t size);

}  // namespace vettle
