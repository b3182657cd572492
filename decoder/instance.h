// Creation and release of decoder instances.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra {

// Allocates and initialises the core, the bit reader and the layers' state of an instance whose allocator pair is
// set, and fills in the creation defaults. 0, or 1 when memory is short (nothing is left allocated then).
int createDecoderCore(DecoderInstance& instance, int32_t codecVersion, int32_t mode, int32_t logoEnable);

// Releases the picture buffers (when they exist), the held VOPs, the layers' state, the core, the bit reader and the
// instance.
void freeDecoderInstance(DecoderInstance* instance);

// Frees the state the post-processing and codec-311 layers keep for the instance.
void releaseLayerState(DecoderInstance& instance);

// Frees both hold slots.
void releaseHoldSlots(DecoderInstance& instance);

// Stores a colour adjustment value also in its four 16-bit lanes.
void setColorAdjust(ColorAdjust& adjust, int32_t brightness, int32_t contrast, int32_t saturation);

}  // namespace nubra
