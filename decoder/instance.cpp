/*
 * Creates and destroys decoder instances and owns the rule for their memory: blocks come from the
 * caller's allocation function if one was given, otherwise from SU_malloc, and return the same
 * way. Creation allocates the core and reader, builds the layer states, then fills in defaults and
 * selects kernels. Destruction runs from the dependent state down to the instance record itself.
 */
#include "decoder/instance.h"

#include "decoder/bitstream/quant_matrices.h"
#include "decoder/c311/instance_state.h"
#include "decoder/post/post_state.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/picture_buffers.h"
#include "decoder/su_alloc.h"

#include <new>

namespace nubra {

void* instanceAlloc(const DecoderInstance& instance, size_t size) {
  return instance.mallocFn ? instance.mallocFn(size) : SU_malloc(size);
}

void instanceFree(const DecoderInstance& instance, void* block) {
  if (!block) return;
  if (instance.mallocFn) {
    // With a caller allocator but no free function the block is left to the caller; SU_free must
    // not receive it.
    if (instance.freeFn) instance.freeFn(block);
  } else {
    SU_free(block);
  }
}

void setColorAdjust(ColorAdjust& adjust, int32_t brightness, int32_t contrast, int32_t saturation) {
  adjust.brightness = brightness;
  adjust.contrast = contrast;
  adjust.saturation = saturation;
  // Four 16-bit copies of each value fill a 64-bit vector operand, so they must change together
  // with the scalars.
  for (int i = 0; i < 4; ++i) {
    adjust.brightness4[i] = int16_t(uint16_t(brightness));
    adjust.contrast4[i] = int16_t(uint16_t(contrast));
    adjust.saturation4[i] = int16_t(uint16_t(saturation));
  }
}

namespace {

void setCoreDefaults(DecoderCore& c) {
  c.headerStatus = DEC_BAD_FORMAT;
  c.encoderBuild = 0;
  c.deblockThresholds[0] = 1;
  c.deblockThresholds[1] = 20;
  c.deblockThresholds[2] = 40;
  c.vol.quantType = 0;
  c.vol.quantPrecision = 5;
  c.vol.bitsPerPixel = 8;
  c.vol.verid = 1;
  c.vol.priority = 1;
  c.vol.complexityEstimationDisable = 1;
  c.vol.resyncMarkerDisable = 1;
  c.vol.timeIncrementResolution = 15;
  c.timeResolutionGuess = 16;
  c.fieldTimeUnit = -1;
  c.quantiser = 1;
  c.residualEnabled = 1;
  c.referenceEnabledP = 1;
  c.referenceEnabledB = 1;
  c.logoFade = 255;
  // Contrast and saturation of 256 are neutral and read back as 0.
  setColorAdjust(c.colorAdjust, 0, 256, 256);
  c.outputFormat = OutputFormatKind::None;
  c.outputKind = -1;
  c.outputDirection = 1;
  c.streamFlags = 2;
  // The default quantiser matrices until a VOL loads others.
  bitstream::setDefaultMatrices(c.vol.intraQuantMatrix, c.vol.nonintraQuantMatrix);
}

}  // namespace

int createDecoderCore(DecoderInstance& instance, int32_t codecVersion, int32_t mode, int32_t logoEnable) {
  void* coreMemory = instanceAlloc(instance, sizeof(DecoderCore));
  void* readerMemory = instanceAlloc(instance, sizeof(bitstream::BitReader));
  if (!coreMemory || !readerMemory) {
    // Either pointer may be null here, which instanceFree accepts.
    instanceFree(instance, coreMemory);
    instanceFree(instance, readerMemory);
    return DEC_OUT_OF_MEMORY;
  }
  instance.core = new (coreMemory) DecoderCore{};
  instance.reader = new (readerMemory) bitstream::BitReader{};
  instance.buffersExist = 0;
  if (!post::createPostState(instance) || !c311::createPictureState(instance)) {
    // The layer states go first, while the core is still in place.
    releaseLayerState(instance);
    instanceFree(instance, coreMemory);
    instanceFree(instance, readerMemory);
    instance.core = nullptr;
    instance.reader = nullptr;
    return DEC_OUT_OF_MEMORY;
  }
  DecoderCore& c = *instance.core;
  // Version 1 is treated as version 0 with a chroma compatibility switch, so encoderVersion never
  // starts as 1.
  if (codecVersion == 1) {
    codecVersion = 0;
    c.quarterPelChromaCompat = 1;
  }
  c.encoderVersion = codecVersion;
  c.mode = mode;
  c.logoEnable = logoEnable;
  setCoreDefaults(c);
  c.kernelLevel = dsp::selectedKernelLevel();
  c.kernels = &dsp::decoderKernels(c.kernelLevel);
  c.integerSseFlag = c.kernelLevel == dsp::KernelLevel::IntegerSse ? 1 : 0;
  recon::installOutputConverters(instance);
  return DEC_OK;
}

void releaseLayerState(DecoderInstance& instance) {
  post::releasePostState(instance);
  c311::releasePictureState(instance);
}

void releaseHoldSlots(DecoderInstance& instance) {
  for (auto& slot : instance.core->hold) {
    instanceFree(instance, slot.buffer);
    // Clearing the slot makes a repeated release harmless.
    slot = {};
  }
  instance.core->holdPending = 0;
}

void freeDecoderInstance(DecoderInstance* instance) {
  if (!instance) return;
  if (instance->core) {
    if (instance->buffersExist) recon::releasePictureBuffers(*instance);
    releaseHoldSlots(*instance);
    releaseLayerState(*instance);
    // The partition record hangs from the core, so it must be freed before the core.
    deleteInstanceRecord(*instance, instance->core->partitions);
  }
  instanceFree(*instance, instance->core);
  instanceFree(*instance, instance->reader);
  // The free function is stored inside the block being released, so it is called through a copy.
  const DecoderInstance copy = *instance;
  instanceFree(copy, instance);
}

}  // namespace nubra
