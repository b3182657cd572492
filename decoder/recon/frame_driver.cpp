#include "decoder/recon/frame_driver.h"

#include "decoder/bitstream/stream_headers.h"
#include "decoder/bitstream/vop_header.h"
#include "decoder/instance.h"
#include "decoder/recon/frame_output.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/picture_buffers.h"

#include <cstring>
#include <utility>

namespace nubra::recon {

using bitstream::BitReader;

namespace {

constexpr uint32_t kVopStartCode = 0x000001B6;
constexpr uint32_t kStuffingStartCode = 0x000001C3;
constexpr int kCodingI = 0, kCodingP = 1, kCodingB = 2, kCodingS = 3;

void pointReader(DecoderInstance& instance, const uint8_t* buffer, uint32_t length) {
  bitstream::initBitReader(*instance.reader, buffer, length);
  instance.core->chunk = buffer;
  instance.core->chunkLength = length;
}

void exchangeDeringFlags(DecoderCore& c) { std::swap(c.deringMaps.flagsCurrent, c.deringMaps.flagsPrevious); }

void setPosition(DecoderCore& c, int n) {
  c.mbNumber = n;
  c.mbX = c.mbWidth > 0 ? n % c.mbWidth : 0;
  c.mbY = c.mbWidth > 0 ? n / c.mbWidth : 0;
}

// Keeps the rest of the chunk, from the next VOP start code on, in a hold slot for a later VOP loop. 0, or -1
// when no VOP start code is near or nothing would be left.
int holdRestOfChunk(DecoderInstance& instance, int slot) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  int steps = 0;
  while (bitstream::peekBits(r, 32) != kVopStartCode) {
    if (++steps > 101) return -1;
    bitstream::skipStuffing(r);
  }
  const int64_t start = bitstream::bitsConsumed(r) / 8;
  const int64_t length = int64_t(c.chunkLength) - start;
  if (length <= 0) return -1;
  auto* buffer = static_cast<uint8_t*>(instanceAlloc(instance, size_t(length) + 4));
  if (!buffer) return -1;
  // The source may be the slot's own old buffer (a VOP held again from a held VOP): copy first, free after.
  std::memcpy(buffer, c.chunk + start, size_t(length));
  std::memset(buffer + length, 0, 4);
  instanceFree(instance, c.hold[slot].buffer);
  c.hold[slot] = {buffer, uint32_t(length)};
  c.holdPending = 1;
  c.vopIndex = -1;
  return 0;
}

// The macroblock loop of one packet of an I-, P-, S- or B-VOP, from the core's position to the VOP's end.
void macroblockLoop(DecoderInstance& instance, int (*decodeMacroblock)(DecoderInstance&), bool pLoop) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  const bool resyncDisabled = c.vol.resyncMarkerDisable != 0;
  while (c.mbNumber < c.mbCount && bitstream::bitsLeft(r) > 0) {
    const int64_t before = bitstream::bitsConsumed(r);
    clearMacroblockOnce(instance);
    const int advanced = decodeMacroblock(instance);
    // A decoder that neither advanced nor consumed anything would be asked the same question forever.
    if (!advanced && bitstream::bitsConsumed(r) == before) return;
    if (pLoop) {
      if (bitstream::atVopEnd(r)) break;
    } else if (bitstream::peekAfterStuffing(r, 23, false) == 0) {
      break;
    }
    if (!resyncDisabled && bitstream::resyncMarkerFollows(r, false, c.resyncMarkerLength) == 1) break;
  }
}

// Moves the position to the first macroblock of the video packet whose header was just parsed. false when the
// header names a macroblock outside the VOP.
bool enterPacket(DecoderCore& c) {
  if (c.packetFirstMacroblock < 0 || c.packetFirstMacroblock >= c.mbCount) return false;
  ++c.packetNumber;
  setPosition(c, c.packetFirstMacroblock);
  markPacketStart(c, c.packetFirstMacroblock);
  return true;
}

// Skips a damaged packet: advances bit by bit to the next resync marker, a start code or the end of the chunk.
void skipToNextResyncMarker(DecoderCore& c, BitReader& r) {
  while (bitstream::bitsConsumed(r) < int64_t(c.chunkLength) * 8) {
    bitstream::skipBits(r, 1);
    if (bitstream::resyncMarkerFollows(r, c.vol.resyncMarkerDisable != 0, c.resyncMarkerLength) != 0) break;
  }
}

// After a packet: when it ended neither at the VOP's end nor at the next packet's marker, it was damaged, and
// decoding goes on at the next marker. Without resync markers there is nothing to go on at.
void leaveDamagedPacket(DecoderCore& c, BitReader& r) {
  if (c.vol.resyncMarkerDisable || c.mbNumber >= c.mbCount) return;
  if (bitstream::resyncMarkerFollows(r, false, c.resyncMarkerLength) == 0) skipToNextResyncMarker(c, r);
}

// Data-partitioned VOPs: packets decoded whole; a failed packet, or a header naming a macroblock outside the VOP,
// skips to the next resync marker.
int decodePartitioned(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  auto decodePacket = [&]() {
    const int ok =
        c.vopCodingType == kCodingI ? decodePartitionedPacketI(instance) : decodePartitionedPacketP(instance);
    if (!ok) {
      if (bitstream::resyncMarkerFollows(r, c.vol.resyncMarkerDisable != 0, c.resyncMarkerLength) != 1) {
        skipToNextResyncMarker(c, r);
      }
      c.packetError = 1;
      return;
    }
    leaveDamagedPacket(c, r);
  };
  decodePacket();
  while (bitstream::resyncMarkerFollows(r, c.vol.resyncMarkerDisable != 0, c.resyncMarkerLength) == 1) {
    if (bitstream::parseVideoPacketHeader(r, c) != 0) return 1;  // a contradicting header ends the VOP at once
    if (c.packetFirstMacroblock < 0 || c.packetFirstMacroblock >= c.mbCount) {
      skipToNextResyncMarker(c, r);
      c.packetError = 1;
      continue;
    }
    if (c.packetError || c.packetFirstMacroblock != c.mbNumber) setPosition(c, c.packetFirstMacroblock);
    c.packetError = 0;
    ++c.packetNumber;
    markPacketStart(c, c.mbNumber);
    decodePacket();
  }
  return 0;
}

// The pictures a VOP reads (its references, and a picture shown in its place) are defined before it starts; its
// target is cleared as the macroblock loops decode it, or whole before other layers do. Only the macroblock loops
// of I-VOPs never read the reference (damaged short-header GOBs keep its samples, even in intra pictures).
void defineVopPictures(DecoderInstance& instance, bool macroblockLoops) {
  const DecoderCore& c = *instance.core;
  if (c.vopCodingType != kCodingI || !macroblockLoops) definePicture(instance, instance.forwardReference);
  if (c.vopCodingType == kCodingB) definePicture(instance, instance.backwardReference);
  if (c.displayPicture != c.targetPicture) definePicture(instance, *c.displayPicture);
  if (macroblockLoops) {
    startClearingTarget(instance, *c.targetPicture);
  } else {
    definePicture(instance, *c.targetPicture);
  }
}

// How the macroblocks of a coded VOP went.
enum class VopDecoding {
  Decoded,     // into the target picture, padded when it is a reference
  PassedOver,  // a B-VOP that is not rendered, or a data-partitioned VOP whose packet header contradicts the VOP
  ReadAgain,   // too much or too little of the chunk was read: the chunk is read again with another time resolution
};

// Decodes the macroblocks of the VOP the core's header describes into the target picture.
VopDecoding decodeVop(DecoderInstance& instance, int render) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  setPosition(c, 0);
  c.packetNumber = 0;
  c.packetFirstMacroblock = 0;
  c.packetError = 0;
  c.packetBoundary = 0;
  c.render = render;
  const int type = c.vopCodingType;
  if (type == kCodingB && !render) return VopDecoding::PassedOver;
  const bool partitioned = c.vol.dataPartitioned && type != kCodingB;
  defineVopPictures(instance, !c.shortVideoHeader && !partitioned);
  if (type == kCodingB) prepareBVop(instance);
  // The loops call the hook for each macroblock they decode, in raster order while packets follow one another
  // (the output sees it when one moves back, and then goes macroblock by macroblock); highlighted macroblocks
  // change after it.
  c.macroblockHooksInOrder = c.highlightMacroblocks ? 0 : 1;
  c.brokenOutputRow = 0;

  if (c.shortVideoHeader) {
    c.gobNumber = 0;
    while (c.mbNumber < c.mbCount) {
      const int before = c.mbNumber;
      decodeGobLayer(instance);
      if (c.mbNumber <= before) break;
    }
  } else {
    if (partitioned) {
      if (decodePartitioned(instance)) {
        c.macroblockHooksInOrder = 0;
        return VopDecoding::PassedOver;
      }
    } else {
      int (*decodeMacroblock)(DecoderInstance&) = type == kCodingI   ? decodeMacroblocksI
                                                  : type == kCodingB ? decodeMacroblocksB
                                                                     : decodeMacroblocksP;
      const bool pLoop = type == kCodingP || type == kCodingS;
      // A damaged packet (a macroblock that fails, or a header naming a macroblock outside the VOP) is left
      // behind at the next resync marker; the packets after it still decode.
      macroblockLoop(instance, decodeMacroblock, pLoop);
      leaveDamagedPacket(c, r);
      while (bitstream::resyncMarkerFollows(r, c.vol.resyncMarkerDisable != 0, c.resyncMarkerLength) == 1) {
        bitstream::parseVideoPacketHeader(r, c);
        if (!enterPacket(c)) {
          skipToNextResyncMarker(c, r);
          continue;
        }
        macroblockLoop(instance, decodeMacroblock, pLoop);
        leaveDamagedPacket(c, r);
      }
      finishClearingTarget(instance);
    }
    if (type == kCodingB) {
      finishBVop(instance);
    } else {
      padReferencePicture(instance, *c.targetPicture);
    }
  }
  finishMacroblockRows(instance);

  const int64_t left = bitstream::bitsLeft(r);
  if (left > 32 || left < 0) {
    if (c.timeResolutionGuess >= 0 || c.timeResolutionGuess == -1) {
      if (bitstream::nextTimeResolutionGuess(c)) return VopDecoding::ReadAgain;
    }
  }
  return VopDecoding::Decoded;
}

// The references a VOP predicts from, in decoding order: the latest reference VOP of the stream for P-, S- and
// B-VOPs, and the one before it for B-VOPs too. A VOP whose reference was never decoded (refused, or none yet) is
// refused as that reference was: its picture could only be made of pictures that do not belong to it.
int missingReference(const DecoderCore& c) {
  const int type = c.vopCodingType;
  const int needed = type == kCodingI ? 0 : type == kCodingB ? 2 : 1;
  for (int k = 0; k < needed; ++k) {
    const ReferenceState& reference = c.references[k];
    if (!reference.decoded) return reference.refusedWith != 0 ? reference.refusedWith : DEC_BAD_FORMAT;
  }
  return 0;
}

// The result that refuses the VOP whose header the core holds, or 0 when it can be decoded.
int vopRefusal(const DecoderCore& c) {
  // Data partitioning of interlaced VOPs leaves the field syntax undefined: such VOPs are refused, not guessed.
  if (c.vopCoded && c.vol.dataPartitioned && c.vol.interlaced && c.vopCodingType != kCodingB) return DEC_BAD_FORMAT;
  return missingReference(c);
}

// A coded I-, P- or S-VOP became the latest reference: decoded, or refused with `refusal`.
void referenceVop(DecoderCore& c, int refusal) {
  c.references[1] = c.references[0];
  c.references[0] = {refusal == 0 ? 1 : 0, refusal};
}

// A VOP that is refused delivers nothing; when it is a coded reference, the VOPs that predict from it are refused
// with the same result.
void vopRefused(DecoderCore& c, int refusal) {
  if (c.vopCoded && c.vopCodingType != kCodingB) referenceVop(c, refusal);
}

// New picture buffers hold no decoded picture: the stream's references are gone with the old ones.
int providePictureBuffers(DecoderInstance& instance, int width, int height) {
  const bool fresh = !instance.buffersExist || instance.bufferWidth != width || instance.bufferHeight != height;
  const int result = ensurePictureBuffers(instance, width, height);
  if (result == DEC_OK && fresh) instance.core->references[0] = instance.core->references[1] = {};
  return result;
}

// Paints the coding type into the top-left 32 x 8 pixels of a three-bytes-per-pixel output.
void markOutputPicture(DecoderCore& c, uint8_t* output, int stride) {
  if (!output || c.outputKind != 3) return;
  static const uint8_t kColours[4][3] = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {128, 128, 128}};
  const uint8_t* colour = kColours[c.vopCodingType & 3];
  const int pitch = (3 * stride + 3) & ~3;
  for (int y = 0; y < 8 && y < c.height; ++y)
    for (int x = 0; x < 32 && x < c.width; ++x) std::memcpy(output + size_t(y) * pitch + size_t(x) * 3, colour, 3);
}

// The size the picture buffers must have for this chunk: the VOL's once one was accepted, else the size known.
void pictureSizeForChunk(const DecoderCore& c, int* width, int* height) {
  if (c.headerStatus == 0) {
    *width = c.vol.width;
    *height = c.vol.height;
  } else {
    *width = c.width;
    *height = c.height;
  }
}

bool shortHeaderFollows(const BitReader& r) {
  const uint32_t marker = bitstream::peekBits(r, 22);
  return marker == 0x20 || marker == 0x3F;
}

// After the packed VOP search: is another VOP start code ahead? Steps one bit at a time while 32 bits remain.
bool findNextVop(DecoderInstance& instance, bool firstStepOnly) {
  BitReader& r = *instance.reader;
  // The short search still steps over the stuffing that ends the VOP: a B-VOP packed behind an I-VOP starts
  // there, and would otherwise never be decoded.
  if (firstStepOnly && bitstream::bitsLeft(r) >= 40 && bitstream::peekBits(r, 32) != kVopStartCode) {
    bitstream::skipStuffing(r);
  }
  while (bitstream::bitsLeft(r) >= 32) {
    if (bitstream::peekBits(r, 32) == kVopStartCode) return true;
    if (firstStepOnly) return false;
    bitstream::skipBits(r, 1);
  }
  return false;
}

// What a decode call asks, as its arguments give it.
struct FrameCall {
  uint8_t* output;
  int stride;
  int render;
  FrameRequest request;
};

// A result of the chunk's decoding that is no call's: the chunk is read again from its start.
constexpr int kReadChunkAgain = -1;

// The stream headers at the start of a chunk (visual object sequence, visual object, user data, VOL, short video
// header, GOV), with the picture buffers made for the size they give. 0 to go on, else the call's result.
int parseChunkHeaders(DecoderInstance& instance, bool headersOnly) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  bitstream::parseVisualObjectSequence(r, c, headersOnly);
  if (bitstream::parseVisualObject(r, c)) bitstream::byteAlign(r);
  bitstream::parseUserDataBlocks(r, c, headersOnly);
  const int vol = bitstream::parseVolHeader(r, c, headersOnly);
  if (vol == 0) {
    c.headerStatus = 0;
    c.volRejected = 0;
    c.holdPending = 0;
  } else if (vol > 1) {
    c.headerStatus = vol;
    c.volRejected = 1;
    return vol;
  } else if (c.headerStatus != 0) {
    // After a rejected VOL every chunk without an acceptable one is refused the same way. Before any VOL, a
    // chunk may still hold a short-header picture, or VOPs of a stream whose VOL was lost.
    if (c.volRejected) return c.headerStatus;
    if (vol < 0 && !shortHeaderFollows(r)) return c.headerStatus;
  }

  int width, height;
  pictureSizeForChunk(c, &width, &height);
  if (!instance.buffersExist ||
      (c.headerStatus == 0 && (instance.bufferWidth != width || instance.bufferHeight != height))) {
    const int result = providePictureBuffers(instance, width, height);
    if (result != DEC_OK) return result;
  }

  const int shortHeader = bitstream::parseShortVideoHeader(r, c);
  if (shortHeader > 0) return shortHeader;
  if (c.shortVideoHeader) {
    // A short header carries its own picture size: the buffers follow it.
    const int result = providePictureBuffers(instance, c.vol.width, c.vol.height);
    if (result != DEC_OK) return result;
  }
  if ((c.lastVopType == kCodingB || c.lastVopType == kCodingS || c.vol.shape != 0) &&
      bitstream::peekBits(r, 32) == kStuffingStartCode) {
    bitstream::skipBits(r, 32);
    while (bitstream::bitsLeft(r) >= 24 && !bitstream::startCodePrefixAfter(r, 0)) bitstream::skipBits(r, 8);
  }
  bitstream::parseGovHeader(r, c);
  return DEC_OK;
}

// Decodes a coded VOP that is not refused and shows what the call shows for it. 0, or kReadChunkAgain.
int decodeCodedVop(DecoderInstance& instance, const FrameCall& call, const VopShowing& showing) {
  DecoderCore& c = *instance.core;
  enterVopPictures(instance, showing);
  const VopDecoding decoding = decodeVop(instance, showing.render);
  if (decoding == VopDecoding::ReadAgain) {
    exchangeDeringFlags(c);
    traceFrameEvent(instance, FrameEvent::ChunkRestart, PicturePlanes{});
    return kReadChunkAgain;
  }
  if (decoding == VopDecoding::PassedOver) return DEC_OK;
  traceFrameEvent(instance, FrameEvent::VopDecoded, *c.targetPicture);
  showDecodedVop(instance, call.output, call.stride, showing.render);
  if (c.vopCodingType != kCodingB) {
    std::swap(instance.forwardReference, instance.backwardReference);
    referenceVop(c, 0);
  }
  c.timeResolutionGuess = -2;
  return DEC_OK;
}

// A VOP that is not refused: what the call shows around it, and the VOP decoded when it is coded; it counts as a
// picture. 0, or kReadChunkAgain. forwardAtChunkEnd: the forward reference is shown at the end of the chunk,
// unless another VOP follows in it.
int handleVop(DecoderInstance& instance, const FrameCall& call, bool* forwardAtChunkEnd) {
  DecoderCore& c = *instance.core;
  const VopShowing showing = chooseVopShowing(instance, call.render);
  if (showing.forwardFirst) {
    showEarlierPicture(instance, call.output, call.stride, call.render, instance.forwardReference);
  }
  if (c.vopCoded) {
    if (decodeCodedVop(instance, call, showing) == kReadChunkAgain) return kReadChunkAgain;
  } else {
    showEarlierPicture(instance, call.output, call.stride, showing.render, *showing.display);
  }
  *forwardAtChunkEnd = showing.forwardAtChunkEnd;
  c.lastVopType = c.vopCodingType;
  if (c.markPictures) markOutputPicture(c, call.output, call.stride);
  exchangeDeringFlags(c);
  ++c.pictureCounter;
  return DEC_OK;
}

// At the end of a call that began with a VOP held from the call before: the rest of this call's chunk, held in
// slot 1, is kept for the next call (in slot 0) when it is a B-VOP, and let go otherwise.
void passHeldVopOn(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  pointReader(instance, c.hold[1].buffer, c.hold[1].length);
  if (bitstream::parseVopHeader(*instance.reader, c) != 0 || c.vopCodingType != kCodingB) {
    c.holdPending = 0;
    return;
  }
  pointReader(instance, c.hold[1].buffer, c.hold[1].length);
  holdRestOfChunk(instance, 0);
}

// The VOP loop over a chunk whose stream headers were parsed: every VOP of the chunk (a packed chunk holds two), and
// the VOPs held from the call before. A refused VOP delivers nothing and the loop goes on past it. The call's
// result: 0, the result of the first VOP refused, or kReadChunkAgain.
int decodeChunkVops(DecoderInstance& instance, const FrameCall& call) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  int result = DEC_OK;
  c.vopIndex = -1;
  for (;;) {
    ++c.vopIndex;
    if (c.holdPending) {
      holdRestOfChunk(instance, 1);
      if (!c.hold[0].buffer) {
        c.vopIndex = 0;
        c.holdPending = 0;
      } else {
        pointReader(instance, c.hold[0].buffer, c.hold[0].length);
      }
    }
    int refusal = 0;
    if (!c.shortVideoHeader) {
      if (c.vopIndex == 1 && c.mode != 0) {
        holdRestOfChunk(instance, 0);
        return result;
      }
      const int header = bitstream::parseVopHeader(r, c);
      if (header != 0) {
        if (bitstream::retryTimeResolution(bitstream::bitsLeft(r), c)) {
          traceFrameEvent(instance, FrameEvent::ChunkRestart, PicturePlanes{});
          return kReadChunkAgain;
        }
        // A header cut short or not found ends the call; one whose VOP the decoder cannot take refuses that VOP.
        if (header < 0 || call.request != FrameRequest::Full) return header < 0 ? DEC_BAD_FORMAT : header;
        refusal = header;
      }
    }
    if (refusal == 0) {
      traceFrameEvent(instance, FrameEvent::VopParsed, PicturePlanes{});
      if (call.request == FrameRequest::VopHeaderOnly) return DEC_OK;
      if (c.vopCodingType == kCodingI) {
        c.packedLatch = c.packedBitstream;
        c.mLatch = c.mFlag;
      }
      selectVopFunctions(instance);
      selectPostProcessing(instance);
      if (c.skipUntilIntra) {
        if (c.shortVideoHeader && !c.lastShortHeaderIntra) return result;
        c.skipUntilIntra = 0;
      }
      refusal = vopRefusal(c);
    }
    const int type = c.vopCodingType;
    bool forwardAtChunkEnd = false;
    if (refusal != 0) {
      vopRefused(c, refusal);
      if (result == DEC_OK) result = refusal;
    } else if (handleVop(instance, call, &forwardAtChunkEnd) == kReadChunkAgain) {
      return kReadChunkAgain;
    }

    if (c.encoderVersion >= 500 && c.packedLatch) {
      const bool firstStepOnly = type == kCodingI || int64_t(c.chunkLength) > int64_t(c.width) * c.height;
      if (findNextVop(instance, firstStepOnly)) {
        c.packedChunk = 1;
        continue;
      }
      if (forwardAtChunkEnd) {
        showEarlierPicture(instance, call.output, call.stride, call.render, instance.forwardReference);
      }
    }
    if (c.holdPending) passHeldVopOn(instance);
    return result;
  }
}

// One reading of the chunk: 0, a refusal, or kReadChunkAgain.
int decodeChunk(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, const FrameCall& call) {
  DecoderCore& c = *instance.core;
  pointReader(instance, bitstream, length);
  if (length <= 2 && bitstream[0] == 0x7F) {
    if (outputPictureRefused(instance, call.output, call.render)) return DEC_BAD_FORMAT;
    showDropChunk(instance, call.output, call.stride, call.render);
    return DEC_OK;
  }
  advanceLogoFade(instance);
  c.packedChunk = 0;
  const int headers = parseChunkHeaders(instance, call.request == FrameRequest::HeadersOnly);
  if (headers != DEC_OK) return headers;
  if (call.request == FrameRequest::HeadersOnly) return DEC_OK;
  if (call.request == FrameRequest::Full && outputPictureRefused(instance, call.output, call.render)) {
    return DEC_BAD_FORMAT;
  }
  return decodeChunkVops(instance, call);
}

}  // namespace

int decodeFrameMpeg4(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t* output, int stride,
                     int render, FrameRequest request, int skipFlag) {
  DecoderCore& c = *instance.core;
  if (stride == 0) stride = c.width;
  c.chunkLength = length;
  if (skipFlag == 1) {
    c.skipUntilIntra = 1;
    return DEC_OK;
  }
  c.outputPicture = output;
  c.outputStride = stride;
  c.unsupportedTools = 0;
  c.sameOutput = c.renderTarget == output ? 1 : 0;
  c.renderTarget = render ? output : nullptr;
  if (c.yuvOutputFormat && c.mode == 0 && c.sameOutput && !c.delayedOutput) c.yuvOutputFormat = 0;
  const FrameCall call{output, stride, render, request};
  for (;;) {
    const int result = decodeChunk(instance, bitstream, length, call);
    if (result != kReadChunkAgain) return result;
  }
}

int decodeFrame311(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t* output, int stride,
                   int render) {
  DecoderCore& c = *instance.core;
  if (stride == 0) stride = c.width;
  c.outputPicture = output;
  c.outputStride = stride;
  pointReader(instance, bitstream, length);
  if (!instance.buffersExist) {
    const int result = providePictureBuffers(instance, c.width, c.height);
    if (result != DEC_OK) return result;
  }
  if (outputPictureRefused(instance, output, render)) return DEC_BAD_FORMAT;
  if (parsePictureHeader311(instance) != 0) return DEC_BAD_FORMAT;
  definePicture(instance, instance.forwardReference);
  definePicture(instance, instance.backwardReference);
  selectVopFunctions(instance);
  c.sameOutput = c.renderTarget == output ? 1 : 0;
  c.renderTarget = render ? output : nullptr;
  c.render = render;
  selectPostProcessing(instance);
  advanceLogoFade(instance);
  decodePicture311(instance);
  traceFrameEvent(instance, FrameEvent::VopDecoded, instance.forwardReference);
  showDecoded311(instance, render);
  exchangeDeringFlags(c);
  ++c.pictureCounter;
  return DEC_OK;
}

void resetFrameState(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  c.firstBSeen = 0;
  c.delayedOutput = 0;
  releaseHoldSlots(instance);
  c.vopIndex = 0;
  c.packedChunk = 0;
  c.afterReset = 1;
}

}  // namespace nubra::recon
