// Data-partitioned video packets of I-, P- and S-VOPs. A packet carries first the headers of all its macroblocks
// (with the motion vectors, or the intra DC values), a marker, the rest of the headers, then the texture of each
// macroblock in turn; the values of the earlier partitions wait in the core's partition arrays.
//
// A packet fails (0, and the VOP loop resynchronises at the next marker) when a header code is invalid, when it
// would hold more macroblocks than are left in the VOP or than the arrays take, on an invalid vector, or on an
// error in inter texture. What was written to the picture before the failure stays.
#include "decoder/bitstream/vop_header.h"
#include "decoder/recon/block.h"
#include "decoder/recon/coefficients.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"
#include "decoder/recon/macroblock_header.h"
#include "decoder/recon/motion_vectors.h"

#include <algorithm>

namespace nubra::recon {

namespace {

constexpr uint32_t kDcMarker = 0x6B001;      // 19 bits: 110 1011 0000 0000 0001
constexpr uint32_t kMotionMarker = 0x1F001;  // 17 bits: 1 1111 0000 0000 0001
constexpr int kStuffingI = 7, kStuffingP = 255;

// The most macroblocks a packet that starts at the core's position may hold: those left in the VOP, and never
// more than the arrays take.
int packetLimit(const DecoderCore& c) {
  return std::min(PartitionArrays::kMacroblocks, std::max(0, c.mbCount - c.mbNumber));
}

void applyDquantCode(DecoderCore& c, int code) {
  static constexpr int kDquant[4] = {-1, -2, 1, 2};
  c.dquant = kDquant[code & 3];
  c.quantiser = bitstream::clampQuantiser(c.quantiser + c.dquant);
}

void readIntraDcValues(bitstream::BitReader& r, int16_t* dc) {
  for (int b = 0; b < 6; ++b) {
    const int size = b < 4 ? decodeDcSizeLuma(r) : decodeDcSizeChroma(r);
    dc[b] = int16_t(size != 0 ? readDcDifferential(r, size) : 0);
  }
}

// The texture of an intra macroblock whose header values are in the core. The DC decision stays the one the
// first partition was read with: the DC values there were read (or not) by it, whatever a dquant changed since.
int intraTexture(DecoderInstance& instance, const int16_t* dc, bool dcRead, bool failOnError) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  int16_t* block = r.block;
  const int32_t useIntraDcVlc = c.useIntraDcVlc;
  c.useIntraDcVlc = dcRead ? 1 : 0;
  int ok = 1;
  for (int b = 0; b < 6 && ok; ++b) {
    c.kernels->block.clearBlock(block);
    if (c.packetNumber != 0 || c.vopCodingType != 0) resetPredictors(c);
    block[0] = dcRead ? dc[b] : 0;
    if (!blockIntra(c.decodePicture, r, c, block, b, (c.cbp >> (5 - b)) & 1) && failOnError) ok = 0;
  }
  c.useIntraDcVlc = useIntraDcVlc;
  return ok;
}

void finishMacroblock(DecoderInstance& instance, bool hookOnlyInSliceMode) {
  DecoderCore& c = *instance.core;
  c.quantiserMap.at(c.mbX, c.mbY) = int8_t(c.quantiser);
  if (decodingTheOutput(c) && !(hookOnlyInSliceMode && c.yuvOutputFormat)) callMacroblockHook(instance);
  advanceMacroblock(c);
}

// A damaged first partition that runs on into the next packet ends where that packet's marker stands, so that
// the next packet is not lost with it.
bool nextPacketFollows(const DecoderCore& c, const bitstream::BitReader& r) {
  return bitstream::resyncMarkerFollows(r, c.vol.resyncMarkerDisable != 0, c.resyncMarkerLength) == 1;
}

bool gmcVop(const DecoderCore& c) { return c.vopCodingType == 3 && c.vol.spriteEnable == 2; }

void gmcVectors(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  if (c.gmcMotionHook) {
    c.gmcMotionHook(instance);
  } else {
    zeroMacroblockVectors(c, true);
  }
}

void skipPrediction(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  if (c.skipPredictionHook) {
    c.skipPredictionHook(instance);
  } else {
    copyCurrentMacroblock(instance);
  }
}

// The partition arrays, made when a packet first needs them: only data-partitioned streams use them. Null when
// memory is short (the packet then fails).
PartitionArrays* partitionArrays(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  if (!c.partitions) c.partitions = newInstanceRecord<PartitionArrays>(instance);
  return c.partitions;
}

}  // namespace

int decodePartitionedPacketI(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  if (!partitionArrays(instance)) return 0;
  PartitionArrays& p = *c.partitions;
  const bool dcRead = c.useIntraDcVlc != 0;
  const int limit = packetLimit(c);
  int count = 0;
  for (;;) {
    if (nextPacketFollows(c, r)) return 0;
    const int mcbpc = decodeMcbpcI(r);
    if (mcbpc < 0 || bitstream::bitsLeft(r) < 0) return 0;
    if (mcbpc != kStuffingI) {
      if (count >= limit) return 0;
      p.mcbpc[count] = mcbpc;
      p.mbType[count] = mcbpc & 7;
      p.cbpc[count] = (mcbpc >> 4) & 3;
      if (p.mbType[count] == 4) p.dquant[count] = int32_t(bitstream::readBits(r, 2));
      if (dcRead) readIntraDcValues(r, p.dc[count]);
      ++count;
    }
    if (bitstream::peekBits(r, 19) == kDcMarker) {
      bitstream::skipBits(r, 19);
      break;
    }
  }
  for (int i = 0; i < count; ++i) {
    p.acPred[i] = int32_t(bitstream::readBit(r));
    p.cbpy[i] = decodeCbpy(r, true);
    if (p.cbpy[i] < 0) return 0;
    p.cbp[i] = p.cbpc[i] + 4 * p.cbpy[i];
  }
  for (int i = 0; i < count; ++i) {
    c.mbType = p.mbType[i];
    c.mbTypeMap.at(c.mbX, c.mbY) = c.mbType;
    c.acPredFlag = p.acPred[i];
    c.cbp = p.cbp[i];
    if (c.mbType == 4) applyDquantCode(c, p.dquant[i]);
    if (!intraTexture(instance, p.dc[i], dcRead, true)) return 0;
    finishMacroblock(instance, false);
  }
  return 1;
}

int decodePartitionedPacketP(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  if (!partitionArrays(instance)) return 0;
  PartitionArrays& p = *c.partitions;
  const bool gmc = gmcVop(c);
  const bool dcRead = c.useIntraDcVlc != 0;
  const int limit = packetLimit(c);
  const int startX = c.mbX, startY = c.mbY, startNumber = c.mbNumber;
  int count = 0;
  for (;;) {
    if (c.mbY >= c.mbHeight || bitstream::bitsLeft(r) < 0 || nextPacketFollows(c, r)) return 0;
    const int notCoded = int32_t(bitstream::readBit(r));
    int mcbpc = 0;
    if (!notCoded) {
      mcbpc = decodeMcbpcP(r);
      if (mcbpc < 0) return 0;
    }
    if (notCoded || mcbpc != kStuffingP) {
      if (count >= limit) return 0;
      p.notCoded[count] = notCoded;
      p.mcsel[count] = 0;
      c.notCodedMap[size_t(c.mbY) * c.mapColumns + c.mbX] = notCoded;
      c.fieldPredictionMap.at(c.mbX, c.mbY) = 0;
      c.fieldPrediction = 0;
      if (!notCoded) {
        const int type = mcbpc & 7;
        p.mcbpc[count] = mcbpc;
        p.mbType[count] = type;
        p.cbpc[count] = (mcbpc >> 4) & 3;
        if (gmc && (type == 0 || type == 1)) p.mcsel[count] = int32_t(bitstream::readBit(r));
        c.mbTypeMap.at(c.mbX, c.mbY) = type;
        c.mbType = type;
        if ((type == 0 || type == 1) && p.mcsel[count]) {
          gmcVectors(instance);
        } else if (type == 0 || type == 1) {
          if (!decodeMotionVector(r, c, c.mbX, c.mbY, -1)) return 0;
        } else if (type == 2) {
          for (int b = 0; b < 4; ++b) {
            if (!decodeMotionVector(r, c, c.mbX, c.mbY, b)) return 0;
          }
        } else {
          zeroMacroblockVectors(c, true);
        }
      } else {
        if (gmc) {
          gmcVectors(instance);
        } else {
          zeroMacroblockVectors(c, true);
        }
        p.mbType[count] = -1;
        c.mbTypeMap.at(c.mbX, c.mbY) = -1;
        p.mcsel[count] = gmc ? 1 : 0;
      }
      advanceMacroblock(c);
      ++count;
    }
    if (bitstream::peekBits(r, 17) == kMotionMarker) {
      bitstream::skipBits(r, 17);
      c.mbX = startX;
      c.mbY = startY;
      c.mbNumber = startNumber;
      break;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (p.notCoded[i]) continue;
    const bool intra = p.mbType[i] >= 3;
    if (intra) p.acPred[i] = int32_t(bitstream::readBit(r));
    p.cbpy[i] = decodeCbpy(r, intra);
    if (p.cbpy[i] < 0) return 0;
    p.cbp[i] = p.cbpc[i] + 4 * p.cbpy[i];
    if (p.mbType[i] == 1 || p.mbType[i] == 4) p.dquant[i] = int32_t(bitstream::readBits(r, 2));
    if (intra && dcRead) readIntraDcValues(r, p.dc[i]);
  }
  int16_t* block = r.block;
  for (int i = 0; i < count; ++i) {
    c.mbType = p.mbType[i];
    c.mcsel = p.mcsel[i];
    c.fieldPrediction = 0;
    if (p.notCoded[i]) {
      skipPrediction(instance);
      finishMacroblock(instance, true);
      continue;
    }
    if (c.mbType == 1 || c.mbType == 4) applyDquantCode(c, p.dquant[i]);
    c.cbp = p.cbp[i];
    if (c.mbType >= 3) {
      c.mbTypeMap.at(c.mbX, c.mbY) = c.mbType;
      c.acPredFlag = p.acPred[i];
      intraTexture(instance, p.dc[i], dcRead, false);  // intra errors here are not fatal to the packet
    } else {
      if (c.mcsel) {
        skipPrediction(instance);
      } else {
        motionCompensateMacroblock(instance);
      }
      for (int b = 0; b < 6; ++b) {
        if (!((c.cbp >> (5 - b)) & 1)) continue;
        if (!decodeInterBlock(r, c, block)) return 0;
        addInterResidual(instance, block, b);
      }
    }
    finishMacroblock(instance, true);
  }
  return 1;
}

}  // namespace nubra::recon
