#include "decoder/post/post_state.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace nubra::post {

namespace {

// The instance record has no slot for this layer's state yet, so it is found by the instance's address.
struct Registry {
  std::mutex mutex;
  std::unordered_map<const DecoderInstance*, std::unique_ptr<PostState>> states;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

PostState& postState(DecoderInstance& instance) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto& slot = r.states[&instance];
  if (!slot) {
    slot = std::make_unique<PostState>();
    dsp::seedDither(slot->dither, static_cast<uint32_t>(std::time(nullptr)));
    slot->adjust.dither = &slot->dither;
  }
  return *slot;
}

void releasePostState(DecoderInstance& instance) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.states.erase(&instance);
}

void seedOutputDither(DecoderInstance& instance, uint32_t seed) { dsp::seedDither(postState(instance).dither, seed); }

void syncPictureSize(DecoderInstance& instance, PostState& state) {
  const DecoderCore& c = *instance.core;
  const int width = instance.buffersExist ? instance.bufferWidth : 0;
  const int height = instance.buffersExist ? instance.bufferHeight : 0;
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
  a.brightness4.fill(static_cast<int16_t>(a.brightness));
  a.contrast4.fill(static_cast<int16_t>(a.contrast));
  a.saturation4.fill(static_cast<int16_t>(a.saturation));
  a.dither = &state.dither;
}

}  // namespace nubra::post
