// Lifetime of the codec-311 layer's per-instance state (PictureState, reached through the instance record).
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::c311 {

// Makes the instance's state with the instance's allocator when the instance is created; its maps are sized at
// the first picture. false when memory is short; the instance then holds none.
bool createPictureState(DecoderInstance& instance);
// Frees the instance's state (at release); nothing happens when it holds none.
void releasePictureState(DecoderInstance& instance);

}  // namespace nubra::c311
