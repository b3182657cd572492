// Sprite trajectories of S-VOPs (GMC) and the warp parameters the GMC kernels read.
#pragma once

#include "decoder/decoder_instance.h"

#include <cstdint>

namespace nubra::bitstream {

// Reads the trajectories of the VOL's warping points into core.trajectory and installs the GMC operations for
// the number of points that remain after dropping trailing (0, 0) points. 0, or 2 for more than three points or
// an invalid dmv_length code.
int decodeSpriteTrajectory(DecoderCore& core, BitReader& r);

// brightness_change_factor.
int32_t decodeBrightnessChange(DecoderCore& core, BitReader& r);

// The warp parameters for two or three points from core.trajectory, the VOL's accuracy, the encoder version and
// build and the picture size. Computed in 64 bits, reduced, and stored with 16-bit coefficients.
void setupWarpTwoPoints(DecoderCore& core);
void setupWarpThreePoints(DecoderCore& core);

// Unreduced warp parameters, for checks of the reduction: a, b, c, d, the rounding terms and the shift of luma,
// and a, b, c, d, addX, addY and the shift of chroma.
struct WarpParams64 {
  int64_t offsetX, offsetY;
  int64_t a, b, c, d, round;
  int shift;
  int64_t ca, cb, cc, cd, addX, addY;
  int chromaShift;
};
WarpParams64 warpParameters(const DecoderCore& core, int points);
// The same parameters after the halving reduction (still in 64 bits).
WarpParams64 reduceWarpParameters(WarpParams64 p);

}  // namespace nubra::bitstream
