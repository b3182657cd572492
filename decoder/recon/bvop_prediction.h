// Prediction of B-VOP macroblocks from the two reference pictures, by macroblock type: direct (0),
// interpolated (1), backward (2) and forward (3). Direct mode scales the co-located vectors of the backward
// reference by the temporal distances. Every mode goes through the motion-compensation operations, so every
// vector is clamped into the padded references.
#pragma once

#include <cstdint>

#include "decoder/recon/mc_p.h"

namespace nubra::recon {

// The pictures of a B-VOP: the earlier and the later reference in display order, and the output.
struct BVopPictures {
  PlaneSet forward;
  PlaneSet backward;
  PlaneSet output;
  int lumaStride = 0;  // chroma stride is half of it
};

// The prediction buffers of one instance: a forward and a backward set, rows of 16 samples.
struct BPredictionBuffers {
  static constexpr int kStride = 16;
  std::uint8_t forwardY[256], forwardU[128], forwardV[128];
  std::uint8_t backwardY[256], backwardU[128], backwardV[128];
};

// The vectors of one B macroblock. In direct mode `forward` holds the delta vector MVD.
struct BMacroblockMotion {
  bool fieldPrediction = false;  // interlaced VOL and a field-predicted macroblock
  Vector forward, backward;
  Vector forwardTop, forwardBottom, backwardTop, backwardBottom;
  int forwardTopSelect = 0, forwardBottomSelect = 0, backwardTopSelect = 0, backwardBottomSelect = 0;
};

// What direct mode reads of the co-located macroblock of the backward reference and of the VOP header.
struct DirectModeInput {
  Vector colocated[4];                   // its four block vectors
  Vector colocatedTop, colocatedBottom;  // its field vectors
  int trb = 0, trd = 0;                  // frame distances
  int trbField = 0, trdField = 0;        // field distances
  int topFieldFirst = 0;
};

// Everything a B macroblock prediction uses. settings.referenceEnabled is the B reference-use setting.
struct BPredictionContext {
  const McSettings* settings;
  McOperations ops;
  BVopPictures pictures;
  BPredictionBuffers* buffers;
  int mbX, mbY;
};

// Calls the mode of the type (0 direct, 1 interpolated, 2 backward, 3 forward); other types predict nothing.
void predictMacroblockB(const BPredictionContext& context, int type, const BMacroblockMotion& motion,
                        const DirectModeInput& direct);

void predictForward(const BPredictionContext& context, const BMacroblockMotion& motion);
void predictBackward(const BPredictionContext& context, const BMacroblockMotion& motion);
void predictInterpolated(const BPredictionContext& context, const BMacroblockMotion& motion);
void predictDirect(const BPredictionContext& context, const BMacroblockMotion& motion, const DirectModeInput& direct);

// (f + b + 1) >> 1 of the two buffer sets into the output macroblock.
void averageMacroblock(const BPredictionContext& context);
// 128 into the output macroblock.
void fillMacroblockGrey(const BPredictionContext& context);

// 0 when select equals field (0 top, 1 bottom), else 1 when field equals topFieldFirst, else -1.
int fieldDistanceAdjust(int field, int select, int topFieldFirst);

// The direct-mode vectors of one co-located vector: MVF = TRB * MVcol / TRD + MVD, and MVB = (TRB - TRD) * MVcol /
// TRD where the MVD component is 0, else MVF - MVcol (divisions truncating). A distance TRD of 0 takes the
// scaled terms as 0.
void directVectors(Vector colocated, Vector delta, int trb, int trd, Vector& forward, Vector& backward);

// The same for one field of field direct mode. Field vectors hold their vertical component in frame rows (twice
// the field value); the scaling and the delta act on field rows, so the co-located vertical component is halved
// first and the results are doubled back.
void fieldDirectVectors(Vector colocated, Vector delta, int trb, int trd, Vector& forward, Vector& backward);

}  // namespace nubra::recon
