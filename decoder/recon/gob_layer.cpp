// The group-of-blocks layer of short-header pictures and their macroblocks.
//
// A damaged GOB never stalls the picture: when a macroblock cannot be decoded, or the chunk has no bits left,
// the rest of the GOB's macroblocks keep the co-located samples of the reference and decoding resumes at the
// next GOB start code.
#include "decoder/bitstream/vop_header.h"
#include "decoder/recon/block.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"
#include "decoder/recon/macroblock_header.h"
#include "decoder/recon/motion_vectors.h"

namespace nubra::recon {

namespace {

constexpr uint32_t kGobStartCode = 1;  // 17 bits: sixteen zeros and a one

int decodeMacroblockShortHeader(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  if (c.gobHeaderRow < c.mbY) c.gobHeaderRow = 0;
  const bool intraPicture = c.vopCodingType == 0;
  c.notCoded = intraPicture ? 0 : int32_t(bitstream::readBit(r));
  if (c.notCoded) {
    zeroMacroblockVectors(c, false);
    c.mbTypeMap.at(c.mbX, c.mbY) = -1;
    copyCurrentMacroblock(instance);
  } else {
    const int mcbpc = intraPicture ? decodeMcbpcI(r) : decodeMcbpcP(r);
    c.mcbpc = mcbpc;
    c.mbType = mcbpc & 7;
    c.cbpc = (mcbpc >> 4) & 3;
    c.mbTypeMap.at(c.mbX, c.mbY) = c.mbType;
    if (mcbpc < 0 || c.mbType == 7) return 0;
    const bool intra = c.mbType == 3 || c.mbType == 4;
    c.cbpy = decodeCbpy(r, intra);
    if (c.cbpy < 0) return 0;
    c.cbp = c.cbpy * 4 + c.cbpc;
    if (c.mbType == 1 || c.mbType == 4) applyDquant(r, c);
    int16_t* block = instance.reader->block;
    if (intra) {
      zeroMacroblockVectors(c, false);
      if (!intraPicture || c.packetNumber != 0) resetPredictors(c);
      for (int b = 0; b < 6; ++b) blockIntra(c.decodePicture, r, c, block, b, (c.cbp >> (5 - b)) & 1);
    } else {
      if (c.mbType == 2) {
        for (int b = 0; b < 4; ++b) {
          if (!decodeMotionVector(r, c, c.mbX, c.mbY, b)) return 0;
        }
      } else if (!decodeMotionVector(r, c, c.mbX, c.mbY, -1)) {
        return 0;
      }
      motionCompensateMacroblock(instance);
      for (int b = 0; b < 6; ++b) {
        if (!((c.cbp >> (5 - b)) & 1)) continue;
        const bool decoded = decodeInterBlock(r, c, block) != 0;
        if (c.residualEnabled) addInterResidual(instance, block, b, decoded);
      }
    }
  }
  if (decodingTheOutput(c)) callMacroblockHook(instance);
  c.quantiserMap.at(c.mbX, c.mbY) = int8_t(c.quantiser);
  advanceMacroblock(c);
  return 1;
}

// The macroblock keeps the reference's samples (the rest of a damaged GOB).
void keepReference(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  zeroMacroblockVectors(c, false);
  c.mbTypeMap.at(c.mbX, c.mbY) = -1;
  copyCurrentMacroblock(instance);
  c.quantiserMap.at(c.mbX, c.mbY) = int8_t(c.quantiser);
  advanceMacroblock(c);
}

bool gobStartCodeFollows(const bitstream::BitReader& r) { return bitstream::peekBits(r, 17) == kGobStartCode; }

}  // namespace

int decodeGobLayer(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  c.gobHeaderAbsent = 1;
  if (c.gobNumber != 0 && gobStartCodeFollows(r)) {
    c.gobHeaderAbsent = 0;
    c.gobHeaderRow = c.mbWidth > 0 ? c.mbNumber / c.mbWidth : 0;
    bitstream::skipBits(r, 17);
    c.gobNumber = int32_t(bitstream::readBits(r, 5));
    c.gobFrameId = int32_t(bitstream::readBits(r, 2));
    c.gobQuantiser = bitstream::clampQuantiser(int(bitstream::readBits(r, 5)));
    c.quantiser = c.gobQuantiser;
  }
  const int perGob = c.mbsPerGob > 0 ? c.mbsPerGob : c.mbWidth;
  bool damaged = false;
  for (int k = 0; k < perGob && c.mbNumber < c.mbCount; ++k) {
    if (!damaged && (bitstream::bitsLeft(r) <= 0 || !decodeMacroblockShortHeader(instance))) damaged = true;
    if (damaged) keepReference(instance);
  }
  if (damaged) {
    // Resume at the next GOB start code (or stop at the end of the chunk).
    while (bitstream::bitsLeft(r) >= 17 && !gobStartCodeFollows(r)) bitstream::skipBits(r, 1);
  } else if (!gobStartCodeFollows(r) && !bitstream::isByteAligned(r)) {
    bitstream::BitReader ahead = r;
    bitstream::byteAlign(ahead);
    if (gobStartCodeFollows(ahead)) bitstream::byteAlign(r);
  }
  ++c.gobNumber;
  return 1;
}

}  // namespace nubra::recon
