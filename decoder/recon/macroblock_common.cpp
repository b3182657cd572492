/*
 * Turns the core's position (mbX, mbY) into sample addresses and vector indices, and runs the
 * prediction and block kernels on them. For an inter macroblock the prediction or copy goes into
 * decodePicture first, because the residual functions add onto the samples already there. The
 * position advances last, since the other steps read it to find their samples and vectors.
 */
#include "decoder/recon/macroblock_common.h"

namespace nubra::recon {

// With mbWidth 11, mbX 10 wraps to 0 and mbY goes up by one. The end of the picture is not checked
// here, so loops must compare mbNumber with mbCount themselves.
void advanceMacroblock(DecoderCore& core) {
  ++core.mbNumber;
  if (++core.mbX >= core.mbWidth) {
    core.mbX = 0;
    ++core.mbY;
  }
}

uint8_t* blockAddress(const DecoderCore& core, const PicturePlanes& picture, int b, int column, int row, int* stride) {
  if (b < 4) {
    *stride = core.lumaStride;
    // Bit 1 of b picks the lower pair of blocks and bit 0 the right one: block 3 of macroblock (2,
    // 1) starts 24 rows down and 40 samples in.
    return picture.y + ptrdiff_t(16 * row + 8 * (b >> 1)) * core.lumaStride + 16 * column + 8 * (b & 1);
  }
  *stride = core.chromaStride;
  return (b == 4 ? picture.u : picture.v) + ptrdiff_t(8 * row) * core.chromaStride + 8 * column;
}

namespace {

// Where block b of macroblock (column, row) is added to decodePicture: luma blocks of an interlaced macroblock with
// dct_type 1 in the field layout, their rows every other picture row from the field's first.
uint8_t* residualAddress(const DecoderCore& c, int b, int column, int row, int* stride) {
  if (b < 4 && c.vol.interlaced && c.dctType == 1) {
    *stride = 2 * c.lumaStride;
    // Blocks 0 and 1 start on the macroblock's row 0 and blocks 2 and 3 on row 1, so with the
    // doubled stride each pair covers one field. Chroma keeps the frame layout.
    return c.decodePicture.y + ptrdiff_t(16 * row + (b >> 1)) * c.lumaStride + 16 * column + 8 * (b & 1);
  }
  return blockAddress(c, c.decodePicture, b, column, row, stride);
}

}  // namespace

void addBlockResidual(DecoderInstance& instance, const int16_t* residual, int b, int column, int row) {
  // The position comes from the arguments, but the field layout follows the core's current
  // dctType, which must belong to the same macroblock.
  const DecoderCore& c = *instance.core;
  int stride;
  uint8_t* dst = residualAddress(c, b, column, row, &stride);
  c.kernels->block.addBlockClip(residual, dst, stride);
}

void addInterResidual(DecoderInstance& instance, const int16_t* coefficients, int b) {
  const DecoderCore& c = *instance.core;
  int stride;
  uint8_t* dst = residualAddress(c, b, c.mbX, c.mbY, &stride);
  c.kernels->block.idctAdd(coefficients, dst, stride);
}

void highlightMacroblock(DecoderInstance& instance, int delta) {
  int16_t block[64];
  for (auto& v : block) v = int16_t(delta);
  const DecoderCore& c = *instance.core;
  for (int b = 0; b < 5; ++b) addBlockResidual(instance, block, b, c.mbX, c.mbY);
}

void zeroMacroblockVectors(DecoderCore& core, bool both) {
  // Six vectors per macroblock, with one row and one column kept free before the picture: at
  // stride 13, macroblock (0, 0) starts at entry 84. Entries 4 and 5 are left alone; B-VOPs keep
  // their vectors there.
  const int index = ((core.mbY + 1) * core.mbTypeMap.stride + core.mbX + 1) * 6;
  for (int e = 0; e < 4; ++e) {
    core.motionVectors[index + e] = {0, 0};
    if (both) core.bottomFieldMotionVectors[index + e] = {0, 0};
  }
}

MacroblockMotion currentMotion(const DecoderCore& core) {
  const int index = ((core.mbY + 1) * core.mbTypeMap.stride + core.mbX + 1) * 6;
  MacroblockMotion motion;
  motion.fourVectors = core.mbType == 2;
  motion.fieldPrediction = core.vol.interlaced && core.fieldPrediction;
  motion.topFieldSelect = core.forwardTopFieldRef;
  motion.bottomFieldSelect = core.forwardBottomFieldRef;
  for (int e = 0; e < 4; ++e) motion.blocks[e] = {core.motionVectors[index + e].x, core.motionVectors[index + e].y};
  // Entry 0 doubles as the top field's vector; the bottom field's comes from its own array.
  motion.topField = motion.blocks[0];
  motion.bottomField = {core.bottomFieldMotionVectors[index].x, core.bottomFieldMotionVectors[index].y};
  return motion;
}

namespace {
PlaneSet planes(const PicturePlanes& p) { return {p.y, p.u, p.v}; }
}  // namespace

void prefetchDecodePictureAhead(const DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  const PlaneSet picture = planes(c.decodePicture);
  prefetchAhead(c.mcSettings, {&picture}, c.lumaStride, c.mbX, c.mbY);
}

void motionCompensateMacroblock(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  predictMacroblockP(c.mcSettings, c.mcOperations, planes(instance.forwardReference), planes(c.decodePicture),
                     c.lumaStride, c.mbX, c.mbY, currentMotion(c));
}

void copyCurrentMacroblock(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  // Stored vectors are neither used nor changed, so a caller that needs them zero must clear them
  // separately.
  copyMacroblock(c.mcSettings, planes(instance.forwardReference), planes(c.decodePicture), c.lumaStride, c.mbX, c.mbY);
}

}  // namespace nubra::recon
