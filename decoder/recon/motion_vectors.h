// Motion vectors of P- and S-VOP macroblocks and of short-header macroblocks: the motion_code VLC and its
// residual, the prediction from neighbouring vectors (median prediction, and the field rules of interlaced
// VOPs), the wrap into the range of the f_code, a range check, and the storage into the core's vector arrays.
// Vectors are in half-sample or quarter-sample units; nothing here depends on which.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/decoder_instance.h"

namespace nubra::recon {

// What decodeMotionCode gives for a code that begins with eleven zero bits: no such code exists.
inline constexpr int kInvalidMotionCode = 0x7FFF;

// motion_code, -32..32, or kInvalidMotionCode.
int decodeMotionCode(bitstream::BitReader& reader);

// One vector difference component for f_code (1..7): the motion code and, when f_code > 1 and the code is not 0,
// its f_code - 1 residual bits. false for an invalid motion code.
bool decodeMotionDifference(bitstream::BitReader& reader, int fcode, int& difference);

// Both components of a vector difference, x then y, as two decodeMotionDifference calls would read them (the
// same bits consumed, y left alone after an invalid x), from one load of the bits ahead. false for an invalid
// motion code.
bool decodeVectorDifference(bitstream::BitReader& reader, int fcode, int& dx, int& dy);

// Wraps predictor + difference into -32 * 2^(f_code - 1) .. 32 * 2^(f_code - 1) - 1.
int wrapVectorComponent(int value, int fcode);

// Whether both components lie in the range the f_code allows, the range wrapVectorComponent wraps into. A vector
// outside it can only come from a predictor that is itself outside (no stream codes one); every vector inside it
// is valid, however long: the prediction clamps keep its reads inside the padded reference.
bool insideFcodeRange(int x, int y, int fcode);

// Decodes the vector of a non-interlaced macroblock (block -1: one vector for all four blocks) or one block
// vector (0..3) at macroblock (column, row): 1, or 0 when a component is invalid or the vector lies outside the
// range of the VOP's forward f_code.
int decodeMotionVector(bitstream::BitReader& reader, DecoderCore& core, int column, int row, int block);

// Decodes the frame vector (field 0 of a macroblock without field prediction) or one field vector (0 top,
// 1 bottom) of an interlaced VOP's macroblock: 1, or 0 when invalid or outside the f_code's range.
int decodeFieldMotionVector(bitstream::BitReader& reader, DecoderCore& core, int column, int row, int field);

// Median prediction from the left, above and above-right neighbours, with their availability in mbTypeMap.
MotionVector predictMotionVector(const DecoderCore& core, int column, int row, int block);
// The interlaced form: bordered column and row (macroblock (x, y) at (x + 1, y + 1)); field-predicted
// neighbours contribute the average of their two field vectors. Availability is that of the progressive form:
// candidates outside the picture or in an earlier video packet are not used.
MotionVector predictMotionVectorInterlaced(const DecoderCore& core, int borderedColumn, int borderedRow, int block,
                                           int field);

// Entry `entry` (0..5) of the vectors of macroblock (column, row) in a bordered vector array. Inline: every
// macroblock reads and writes several entries.
inline MotionVector& vectorAt(const DecoderCore& core, MotionVector* array, int column, int row, int entry) {
  const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(row + 1) * core.mbTypeMap.stride + column + 1;
  return array[index * 6 + entry];
}

}  // namespace nubra::recon
