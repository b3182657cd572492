#include "decoder/recon/frame_output.h"

#include "decoder/recon/frame_driver.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/picture_buffers.h"

namespace nubra::recon {

namespace {

constexpr int kCodingI = 0, kCodingP = 1, kCodingB = 2, kCodingS = 3;

// A picture went to the caller's buffer in this call: reported to the trace, and the last decoded reference is no
// longer held back once it was the one shown.
void pictureShown(DecoderInstance& instance, const PicturePlanes& picture) {
  if (picture.y == instance.forwardReference.y) instance.core->referenceHeld = 0;
  traceFrameEvent(instance, FrameEvent::PictureShown, picture);
}

// Calls a macroblock hook for every macroblock of a finished picture, in raster order.
void callHookOverPicture(DecoderInstance& instance, MacroblockHook hook) {
  DecoderCore& c = *instance.core;
  c.macroblockHooksInOrder = 1;
  c.brokenOutputRow = 0;
  for (int y = 0; y < c.mbHeight; ++y)
    for (int x = 0; x < c.mbWidth; ++x) hook(instance, x, y);
  finishMacroblockRows(instance);
}

// What a VOP that is not coded shows: the last decoded reference; for a not-coded B-VOP the older reference, the
// one before it in display order.
PicturePlanes& notCodedPicture(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  if (c.vopCodingType == kCodingB && c.previousReferenceType != c.previousCodingType) {
    return instance.backwardReference;
  }
  return instance.forwardReference;
}

// The display picture of a coded VOP, and the display order after it.
void chooseDisplayPicture(DecoderInstance& instance, VopShowing& s) {
  const DecoderCore& c = *instance.core;
  const int type = c.vopCodingType;
  const bool isB = type == kCodingB;
  s.target = isB ? &instance.bPicture : &instance.backwardReference;
  s.display = s.target;
  if (c.mLatch) {
    s.display = isB ? &instance.bPicture : &instance.forwardReference;
    if (type == kCodingI && !c.firstBSeen) s.display = &instance.backwardReference;
    if (isB) s.firstBSeen = 1;
  } else if (c.packedLatch) {
    s.display = type == kCodingI ? &instance.backwardReference : isB ? &instance.bPicture : &instance.forwardReference;
  } else if (isB && !c.firstBSeen) {
    // The first B-VOP is shown like every later one, and the references are shown late from now on (the
    // reference before it was shown once already, early, when nothing told of B-VOPs yet).
    s.firstBSeen = 1;
    s.delayedOutput = 1;
  } else if (c.delayedOutput) {
    s.display = isB ? &instance.bPicture : &instance.forwardReference;
  } else if ((type == kCodingP || type == kCodingS) && c.firstBSeen) {
    s.delayedOutput = 1;
  }
}

}  // namespace

VopShowing chooseVopShowing(DecoderInstance& instance, int render) {
  const DecoderCore& c = *instance.core;
  const int type = c.vopCodingType;
  const bool predicted = type == kCodingP || type == kCodingS;
  const bool packed = c.encoderVersion >= 500 && c.packedLatch;
  VopShowing s;
  s.render = render;
  s.firstBSeen = c.firstBSeen;
  s.delayedOutput = c.delayedOutput;
  // Packed chunks in mode 0: a coded P- or S-VOP is shown after the B-VOP that follows it in the chunk (by the
  // placeholder chunk behind that), or at the end of the chunk when none does. An I-VOP is shown at once.
  if (packed && c.vopCoded && predicted && c.mode == 0) {
    s.render = 0;
    s.forwardAtChunkEnd = true;
  }
  // Mode 1: one VOP per call; a reference shows the one before it instead of itself.
  if (packed && c.mode != 0 && !c.afterReset && type != kCodingB && c.pictureCounter > 0) {
    s.forwardFirst = true;
    s.render = 0;
  }
  if (c.vopCoded) {
    chooseDisplayPicture(instance, s);
  } else {
    s.display = &notCodedPicture(instance);
  }
  return s;
}

void enterVopPictures(DecoderInstance& instance, const VopShowing& s) {
  DecoderCore& c = *instance.core;
  c.firstBSeen = s.firstBSeen;
  c.delayedOutput = s.delayedOutput;
  c.targetPicture = s.target;
  c.displayPicture = s.display;
  c.decodePicture = *s.target;
  c.outputPlanes = *s.display;
  if (!c.yuvOutputFormat && s.display != s.target) {
    // The picture shown is not the one being decoded: post-process it as a whole after the VOP.
    c.mbPostProcessHook = nullptr;
    if (c.savedPicturePostProcessHook || c.savedMbPostProcessHook) c.picturePostProcessHook = postPictureDeferred;
  }
  c.afterReset = 0;
}

int showEarlierPicture(DecoderInstance& instance, uint8_t* output, int stride, int render,
                       const PicturePlanes& picture) {
  DecoderCore& c = *instance.core;
  c.render = render;
  if (!render || !instance.buffersExist) return 0;
  definePicture(instance, picture);
  c.outputPlanes = picture;
  if (!c.yuvOutputFormat && c.mbPostProcessHook) callHookOverPicture(instance, c.mbPostProcessHook);
  if (c.picturePostProcessHook) c.picturePostProcessHook(instance, output, stride);
  pictureShown(instance, picture);
  return 1;
}

void showDecodedVop(DecoderInstance& instance, uint8_t* output, int stride, int render) {
  DecoderCore& c = *instance.core;
  if (render) {
    if (c.picturePostProcessHook) c.picturePostProcessHook(instance, output, stride);
    pictureShown(instance, c.outputPlanes);
  }
  // A reference shown at once is not held back; one shown later (reordered output, or not rendered now) is.
  if (c.vopCodingType != kCodingB) c.referenceHeld = render && c.displayPicture == c.targetPicture ? 0 : 1;
}

void showDecoded311(DecoderInstance& instance, int render) {
  instance.core->referenceHeld = 1;
  if (render) pictureShown(instance, instance.forwardReference);
}

void showDropChunk(DecoderInstance& instance, uint8_t* output, int stride, int render) {
  showEarlierPicture(instance, output, stride, render, instance.forwardReference);
}

bool outputPictureRefused(const DecoderInstance& instance, const uint8_t* output, int render) {
  const DecoderCore& c = *instance.core;
  if (!render || !output || !instance.buffersExist) return false;
  if (c.outputFormat == OutputFormatKind::None || c.outputKind < 0) return false;
  return c.outputWidth != c.width || c.outputHeight != c.height;
}

void postPictureDeferred(DecoderInstance& instance, uint8_t* dest, int destStride) {
  DecoderCore& c = *instance.core;
  if (c.savedMbPostProcessHook) callHookOverPicture(instance, c.savedMbPostProcessHook);
  if (c.savedPicturePostProcessHook) c.savedPicturePostProcessHook(instance, dest, destStride);
}

bool holdsPictureBack(const DecoderInstance& instance) {
  return instance.buffersExist && instance.core->referenceHeld != 0;
}

void traceFrameEvent(DecoderInstance& instance, FrameEvent::Kind kind, const PicturePlanes& picture) {
  if (!instance.trace) return;
  const DecoderCore& c = *instance.core;
  instance.trace(instance.traceContext, FrameEvent{kind, c.vopCodingType, c.vopCoded, c.vopSeconds, c.vopTimeIncrement,
                                                   picture.y, picture.u, picture.v});
}

}  // namespace nubra::recon
