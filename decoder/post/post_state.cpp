/*
 * Manages the lifetime of the per-instance output record and refreshes the parts of it that depend
 * on other decoder state. Creation has to succeed before reseeding, which dereferences the record
 * unchecked. The two sync functions copy buffer geometry and colour settings in.
 */
#include "decoder/post/post_state.h"

#include <ctime>

namespace nubra::post {

bool createPostState(DecoderInstance& instance) {
  PostState* state = newInstanceRecord<PostState>(instance);
  if (!state) return false;
  dsp::seedDither(state->dither, static_cast<uint32_t>(std::time(nullptr)));
  // Points into the same record, so a copy of the record at another address would still use this
  // one's generator.
  state->adjust.dither = &state->dither;
  instance.postState = state;
  return true;
}

void releasePostState(DecoderInstance& instance) { deleteInstanceRecord(instance, instance.postState); }

void seedOutputDither(DecoderInstance& instance, uint32_t seed) { dsp::seedDither(postState(instance).dither, seed); }

void syncPictureSize(DecoderInstance& instance, PostState& state) {
  const DecoderCore& c = *instance.core;
  const int width = instance.buffersExist ? instance.bufferWidth : 0;
  const int height = instance.buffersExist ? instance.bufferHeight : 0;
  // The initial width of -1 differs even from the 0 used without buffers, so the first call gets
  // past this test.
  if (width == state.width && height == state.height && c.lumaStride == state.lumaStride) return;
  state.width = width;
  state.height = height;
  state.lumaStride = c.lumaStride;
  state.logo = placeLogo(width, height);
  dsp::initNoiseState(state.noise, c.lumaStride);
  dsp::initDeringMaps(state.dering, width, height);
  state.deringFlagsFresh = true;
}

void syncColourAdjust(const DecoderCore& core, PostState& state) {
  dsp::ColorAdjust& a = state.adjust;
  a.brightness = core.colorAdjust.brightness;
  a.contrast = core.colorAdjust.contrast;
  a.saturation = core.colorAdjust.saturation;
  // Each element repeats the scalar narrowed to 16 bits: a contrast of 256 fills the array with
  // 256.
  a.brightness4.fill(static_cast<int16_t>(a.brightness));
  a.contrast4.fill(static_cast<int16_t>(a.contrast));
  a.saturation4.fill(static_cast<int16_t>(a.saturation));
  a.dither = &state.dither;
}

}  // namespace nubra::post
