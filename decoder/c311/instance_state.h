// Lifetime of the codec-311 layer's per-instance state (see instance_seams.cpp).
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::c311 {

// Forgets the instance's codec-311 state; nothing happens when it has none. Called when the instance is
// released (DEC_OPT_RELEASE), through the frame driver's release seam.
void releasePictureState(const DecoderInstance& instance);

}  // namespace nubra::c311
