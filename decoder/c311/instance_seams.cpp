// The codec-311 picture layer behind the frame driver's seams: the picture header, the picture decode with its
// post-processing hooks and the exchange of the reference pictures, and the lifetime of the layer's state, which
// the instance record holds.
#include <algorithm>
#include <cstring>

#include "decoder/c311/instance_state.h"
#include "decoder/c311/picture.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/motion_vectors.h"

namespace nubra::recon {

namespace {

// The instance's state, sized (again) for the core's picture size.
c311::PictureState& stateOf(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  c311::PictureState& state = *instance.c311State;
  if (state.width != c.width || state.height != c.height || state.mbTypeMap.empty())
    c311::setupPictureState(state, c.width, c.height);
  return state;
}

c311::PlaneSet planesOf(const PicturePlanes& picture, const DecoderCore& c) {
  return {picture.y, picture.u, picture.v, c.lumaStride, c.chromaStride};
}

struct MacroblockContext {
  DecoderInstance* instance;
  const c311::PictureState* state;
};

// After each macroblock: its kind and vector go into the decoder's maps (post-processing and the statistics
// read them), then the per-macroblock post-processing hook runs.
void macroblockDone(void* context, int mbX, int mbY) {
  auto& ctx = *static_cast<MacroblockContext*>(context);
  DecoderCore& c = *ctx.instance->core;
  c.mbX = mbX;
  c.mbY = mbY;
  c.mbNumber = mbY * c.mbWidth + mbX;
  if (c.mbTypeMap.base != nullptr && mbX < c.mapColumns && mbY < c.mapRows) {
    c.mbTypeMap.at(mbX, mbY) = ctx.state->mbTypeMap[static_cast<std::size_t>(ctx.state->mapIndex(mbX, mbY))];
    const c311::Vector311 v = ctx.state->vectors[static_cast<std::size_t>(mbY * ctx.state->mbWidth + mbX)];
    for (int entry = 0; entry < 4; ++entry) vectorAt(c, c.motionVectors, mbX, mbY, entry) = {v.x, v.y};
  }
  if (c.mbPostProcessHook != nullptr) c.mbPostProcessHook(*ctx.instance, mbX, mbY);
}

}  // namespace

int parsePictureHeader311(DecoderInstance& instance) {
  c311::PictureState& state = stateOf(instance);
  c311::StreamBits bits{*instance.reader};
  const int result = c311::parsePictureHeader(state, bits);
  if (result != 0) return result;
  DecoderCore& c = *instance.core;
  c.vopCodingType = state.codingType;
  c.vopCoded = 1;
  c.quantiser = state.quantiser;
  c.vopRoundingType = state.roundingType;
  return 0;
}

void decodePicture311(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c311::PictureState& state = stateOf(instance);
  c.decodePicture = c.outputPlanes = instance.backwardReference;
  c.mbX = c.mbY = c.mbNumber = 0;
  // The whole quantiser map, border included, holds the picture's quantiser.
  if (c.quantiserMap.base != nullptr) {
    const std::size_t entries =
        static_cast<std::size_t>(c.quantiserMap.stride) * static_cast<std::size_t>(c.quantiserMap.rows);
    if (entries > 0 && c.quantiserMap.base[0] != state.quantiser)
      std::memset(c.quantiserMap.base, state.quantiser, entries);
  }
  MacroblockContext context{&instance, &state};
  c311::PictureTargets targets{planesOf(instance.backwardReference, c), planesOf(instance.forwardReference, c),
                               macroblockDone, &context};
  c311::StreamBits bits{*instance.reader};
  c311::decodePicture(state, bits, targets, *c.kernels, instance.reader->block);
  if (c.render && c.picturePostProcessHook != nullptr)
    c.picturePostProcessHook(instance, c.outputPicture, c.outputStride);
  std::swap(instance.forwardReference, instance.backwardReference);
}

}  // namespace nubra::recon

namespace nubra::c311 {

bool createPictureState(DecoderInstance& instance) {
  instance.c311State = newInstanceRecord<PictureState>(instance);
  return instance.c311State != nullptr;
}

void releasePictureState(DecoderInstance& instance) { deleteInstanceRecord(instance, instance.c311State); }

}  // namespace nubra::c311
