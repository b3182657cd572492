// One macroblock of a B-VOP, and the pass that completes a B-VOP whose macroblock loop ended early.
#include "decoder/recon/macroblock_bvop.h"

#include "decoder/recon/block.h"
#include "decoder/recon/bvop_prediction.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"
#include "decoder/recon/motion_vectors.h"

#include <algorithm>

namespace nubra::recon {

namespace {

constexpr int kDirect = 0, kInterpolated = 1, kBackward = 2, kForward = 3;

int16_t cut16(int v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

size_t mapIndex(const DecoderCore& c) { return size_t(c.mbY) * c.mapColumns + c.mbX; }

// The later reference (the last decoded I-, P- or S-VOP) describes the co-located macroblock. After an I-VOP the
// maps still hold an older P-VOP's values, which an intra picture must not pass on: nothing there is skipped or
// moves.
bool laterReferenceIntra(const DecoderCore& c) { return c.previousReferenceType == 0; }

bool colocatedNotCoded(const DecoderCore& c) {
  if (laterReferenceIntra(c) || c.previousReferenceType == 3) return false;
  return c.notCodedMap[mapIndex(c)] == 1;
}

// Field prediction and forward field references of a direct macroblock follow the co-located macroblock; the
// backward references are the top and the bottom field.
void takeColocatedFields(DecoderCore& c) {
  const bool intra = laterReferenceIntra(c);
  c.fieldPrediction = c.vol.interlaced && !intra && c.fieldPredictionMap.at(c.mbX, c.mbY) == 1 ? 1 : 0;
  const uint8_t* refs = c.fieldRefMap + 2 * mapIndex(c);
  c.forwardTopFieldRef = intra ? 0 : refs[0];
  c.forwardBottomFieldRef = intra ? 1 : refs[1];
  c.backwardTopFieldRef = 0;
  c.backwardBottomFieldRef = 1;
}

Vector toVector(const MotionVector& v) { return {v.x, v.y}; }

// The vectors of the current macroblock; the field vectors and references only in interlaced VOPs.
BMacroblockMotion currentMotionB(const DecoderCore& c) {
  BMacroblockMotion m{};  // the field members stay 0 outside interlaced VOPs
  const MotionVector* vectors = &vectorAt(c, c.motionVectors, c.mbX, c.mbY, 0);
  m.forward = m.forwardTop = toVector(vectors[4]);
  m.backward = m.backwardTop = toVector(vectors[5]);
  if (c.vol.interlaced) {
    m.fieldPrediction = c.fieldPrediction != 0;
    m.forwardBottom = toVector(vectorAt(c, c.bottomFieldMotionVectors, c.mbX, c.mbY, 4));
    m.backwardBottom = toVector(vectorAt(c, c.bottomFieldMotionVectors, c.mbX, c.mbY, 5));
    m.forwardTopSelect = c.forwardTopFieldRef;
    m.forwardBottomSelect = c.forwardBottomFieldRef;
    m.backwardTopSelect = c.backwardTopFieldRef;
    m.backwardBottomSelect = c.backwardBottomFieldRef;
  }
  return m;
}

DirectModeInput directInput(const DecoderCore& c) {
  DirectModeInput d{};
  if (!laterReferenceIntra(c)) {
    for (int b = 0; b < 4; ++b) d.colocated[b] = toVector(vectorAt(c, c.motionVectors, c.mbX, c.mbY, b));
    d.colocatedTop = d.colocated[0];
    d.colocatedBottom = toVector(vectorAt(c, c.bottomFieldMotionVectors, c.mbX, c.mbY, 0));
  }
  d.trb = c.trb;
  d.trd = c.trd;
  d.trbField = c.trbField;
  d.trdField = c.trdField;
  d.topFieldFirst = c.topFieldFirst;
  return d;
}

void predict(DecoderInstance& instance, int type) {
  DecoderCore& c = *instance.core;
  c.bPrediction.mbX = c.mbX;
  c.bPrediction.mbY = c.mbY;
  predictMacroblockB(c.bPrediction, type, currentMotionB(c), type == kDirect ? directInput(c) : DirectModeInput{});
}

// A macroblock predicted forward from the earlier reference with a zero vector and nothing added.
void predictSkipped(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  vectorAt(c, c.motionVectors, c.mbX, c.mbY, 4) = {0, 0};
  c.fieldPrediction = 0;
  predict(instance, kForward);
}

}  // namespace

void prepareBVop(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  // The earlier picture in display order is the older reference record, the later one the last decoded.
  const PicturePlanes& earlier = instance.backwardReference;
  const PicturePlanes& later = instance.forwardReference;
  c.bPrediction = {&c.mcSettings,
                   c.mcOperations,
                   {{earlier.y, earlier.u, earlier.v},
                    {later.y, later.u, later.v},
                    {c.decodePicture.y, c.decodePicture.u, c.decodePicture.v},
                    c.lumaStride},
                   &c.bPredictionBuffers,
                   0,
                   0};
}

int decodeModb(bitstream::BitReader& r) {
  if (bitstream::readBit(r)) return 0;
  return bitstream::readBit(r) ? 2 : 1;
}

int decodeMbTypeB(bitstream::BitReader& r) {
  const uint32_t look = bitstream::peekBits(r, 4);
  if (look == 0) return -1;
  const int zeros = look >= 8 ? 0 : look >= 4 ? 1 : look >= 2 ? 2 : 3;
  bitstream::skipBits(r, zeros + 1);
  return zeros;
}

int decodeCbpb(bitstream::BitReader& r) { return int(bitstream::readBits(r, 6)); }

int decodeDbquant(bitstream::BitReader& r) {
  if (!bitstream::readBit(r)) return 0;
  return bitstream::readBit(r) ? 2 : -2;
}

void decodeInterlacedInfoB(bitstream::BitReader& r, DecoderCore& c) {
  c.dctType = c.cbpb != 0 ? int32_t(bitstream::readBit(r)) : 0;
  c.fieldPrediction = c.bMbType != kDirect ? int32_t(bitstream::readBit(r)) : 0;
  if (!c.fieldPrediction) return;
  if (c.bMbType != kBackward) {
    c.forwardTopFieldRef = int32_t(bitstream::readBit(r));
    c.forwardBottomFieldRef = int32_t(bitstream::readBit(r));
  }
  if (c.bMbType != kForward) {
    c.backwardTopFieldRef = int32_t(bitstream::readBit(r));
    c.backwardBottomFieldRef = int32_t(bitstream::readBit(r));
  }
}

int decodeMotionVectorB(bitstream::BitReader& r, DecoderCore& c, int mode, int field) {
  const int fcode = mode == kDirect ? 1 : mode == kForward ? c.vopFcodeForward : c.vopFcodeBackward;
  int dx = 0, dy = 0;
  const bool valid = decodeVectorDifference(r, fcode, dx, dy);
  MotionVector prediction{0, 0};
  MotionVector* first = mode == kForward ? &c.forwardPredictor : &c.backwardPredictor;
  MotionVector* second = mode == kForward ? &c.forwardBottomPredictor : &c.backwardBottomPredictor;
  if (mode != kDirect) prediction = field == 2 ? *second : *first;
  const int x = wrapVectorComponent(prediction.x + dx, fcode);
  const int y = field == 0 ? wrapVectorComponent(prediction.y + dy, fcode)
                           : wrapVectorComponent(2 * (prediction.y / 2 + dy), fcode);
  const MotionVector v{cut16(x), cut16(y)};
  MotionVector* array = field == 2 ? c.bottomFieldMotionVectors : c.motionVectors;
  vectorAt(c, array, c.mbX, c.mbY, mode == kBackward ? 5 : 4) = v;
  if (mode != kDirect) {
    if (field != 2) *first = v;
    if (field != 1) *second = v;
  }
  return valid ? 1 : 0;
}

int decodeMacroblocksB(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  // The predictors restart from zero on every macroblock row and at the first macroblock of every video packet,
  // where the vectors of the packet before are unknown to a decoder that resynchronised there.
  if (c.mbX == 0 || c.mbNumber == c.packetFirstMacroblock) {
    c.forwardPredictor = c.forwardBottomPredictor = c.backwardPredictor = c.backwardBottomPredictor = {};
  }

  if (colocatedNotCoded(c)) {
    predictSkipped(instance);
  } else {
    c.modb = decodeModb(r);
    if (c.modb == 0) {
      takeColocatedFields(c);
      vectorAt(c, c.motionVectors, c.mbX, c.mbY, 4) = {0, 0};
      vectorAt(c, c.bottomFieldMotionVectors, c.mbX, c.mbY, 4) = {0, 0};
      predict(instance, kDirect);
    } else {
      c.bMbType = decodeMbTypeB(r);
      c.cbpb = c.modb == 1 ? decodeCbpb(r) : 0;
      c.cbp = c.cbpb;
      if (c.bMbType != kDirect && c.cbpb != 0) {
        c.dbquant = decodeDbquant(r);
        c.quantiser = std::clamp(c.quantiser + c.dbquant, 1, 31);
      }
      c.fieldPrediction = 0;
      c.dctType = 0;
      if (c.vol.interlaced) {
        decodeInterlacedInfoB(r, c);
        if (c.bMbType == kDirect) takeColocatedFields(c);
      }
      const int fields = c.fieldPrediction ? 2 : 1;
      if (c.bMbType == kInterpolated || c.bMbType == kForward) {
        for (int f = 0; f < fields; ++f) decodeMotionVectorB(r, c, kForward, c.fieldPrediction ? f + 1 : 0);
      }
      if (c.bMbType == kInterpolated || c.bMbType == kBackward) {
        for (int f = 0; f < fields; ++f) decodeMotionVectorB(r, c, kBackward, c.fieldPrediction ? f + 1 : 0);
      }
      if (c.bMbType == kDirect) decodeMotionVectorB(r, c, kDirect, 0);
      predict(instance, c.bMbType);
      int16_t* block = r.block;
      for (int b = 0; b < 6; ++b) {
        if (!((c.cbpb >> (5 - b)) & 1)) continue;
        addInterResidual(instance, block, b, decodeInterBlock(r, c, block) != 0);
      }
    }
  }
  if (!c.yuvOutputFormat) callMacroblockHook(instance);
  advanceMacroblock(c);
  return 1;
}

void finishBVop(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  // Macroblocks the loop never reached (an early end or a damaged packet) show the earlier reference. In slice
  // mode they are output like every other macroblock, so the picture shown is whole.
  while (c.mbNumber >= 0 && c.mbNumber < c.mbCount) {
    predictSkipped(instance);
    if (!c.yuvOutputFormat) callMacroblockHook(instance);
    advanceMacroblock(c);
  }
}

}  // namespace nubra::recon
