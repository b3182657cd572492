// The post-processing layer's own per-instance state: the adjustment and dither of the converters, the noise
// generators, the logo placement, the deringing maps, and what the output path remembers from frame to frame.
#pragma once

#include <cstdint>

#include "decoder/decoder_instance.h"
#include "decoder/dsp/colour.h"
#include "decoder/dsp/post_kernels.h"
#include "decoder/post/logo.h"

namespace nubra::post {

struct PostState {
  dsp::ColorAdjust adjust;
  dsp::DitherSource dither;
  dsp::NoiseState noise;
  dsp::DeringMaps dering;
  LogoPlacement logo;
  const dsp::FormatConverters* converters = nullptr;    // null for planar output and for no output
  dsp::OutputFormat format = dsp::OutputFormat::Rgb32;  // the converters' format

  // The picture size and luma stride the size-bound state above was set up for (-1: not yet).
  int width = -1;
  int height = -1;
  int lumaStride = 0;
  bool deringFlagsFresh = true;  // no picture since the maps were made: nothing to hand on yet

  // Whether the caller's buffer may still hold this P-VOP's reference: cleared for good by a B-VOP, and for one
  // frame by a change of anything that shapes the output (format, adjustment, filters, logo, noise).
  bool bVopSeen = false;
  bool outputChanged = true;
  OutputFormatKind lastFormat = OutputFormatKind::None;
  int32_t lastBrightness = 0, lastContrast = 256, lastSaturation = 256;
  uint32_t lastMask = 0;
  bool lastDecorated = false;
};

// Makes the instance's state with the instance's allocator when the instance is created (its dither seeded from
// the clock). false when memory is short; the instance then holds none.
bool createPostState(DecoderInstance& instance);
// Frees the instance's state (at release); nothing happens when it holds none.
void releasePostState(DecoderInstance& instance);
// The instance's state.
inline PostState& postState(DecoderInstance& instance) { return *instance.postState; }

// Restarts the instance's dither generator from a fixed seed, so that 16-bit output repeats (tests).
void seedOutputDither(DecoderInstance& instance, uint32_t seed);

// Brings the size-bound state up to the instance's buffers: logo placement, noise history (by the luma stride)
// and deringing maps are set up again whenever the picture size changed.
void syncPictureSize(DecoderInstance& instance, PostState& state);

// The converter adjustment from the core's colour adjustment.
void syncColourAdjust(const DecoderCore& core, PostState& state);

}  // namespace nubra::post
