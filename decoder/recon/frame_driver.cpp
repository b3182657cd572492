#include "decoder/recon/frame_driver.h"

#include "decoder/bitstream/stream_headers.h"
#include "decoder/bitstream/vop_header.h"
#include "decoder/instance.h"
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

void traceEvent(DecoderInstance& instance, FrameEvent::Kind kind, const PicturePlanes& picture) {
  if (!instance.trace) return;
  const DecoderCore& c = *instance.core;
  instance.trace(instance.traceContext, FrameEvent{kind, c.vopCodingType, c.vopCoded, c.vopSeconds, c.vopTimeIncrement,
                                                   picture.y, picture.u, picture.v});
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

void chooseVopPictures(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  const int type = c.vopCodingType;
  const bool isB = type == kCodingB;
  PicturePlanes* target = isB ? &instance.bPicture : &instance.backwardReference;
  PicturePlanes* display = target;
  if (c.mLatch) {
    display = isB ? &instance.bPicture : &instance.forwardReference;
    if (type == kCodingI && !c.firstBSeen) display = &instance.backwardReference;
    if (isB) c.firstBSeen = 1;
  } else if (c.packedLatch) {
    display = type == kCodingI ? &instance.backwardReference : isB ? &instance.bPicture : &instance.forwardReference;
  } else if (isB && !c.firstBSeen) {
    // The first B-VOP is shown like every later one, and the references are shown late from now on (the
    // reference before it was shown once already, early, when nothing told of B-VOPs yet).
    c.firstBSeen = 1;
    c.delayedOutput = 1;
  } else if (c.delayedOutput) {
    display = isB ? &instance.bPicture : &instance.forwardReference;
  } else if ((type == kCodingP || type == kCodingS) && c.firstBSeen) {
    c.delayedOutput = 1;
  }
  c.targetPicture = target;
  c.displayPicture = display;
  c.decodePicture = *target;
  c.outputPlanes = *display;
  if (!c.yuvOutputFormat && display != target) {
    // The picture shown is not the one being decoded: post-process it as a whole after the VOP.
    c.mbPostProcessHook = nullptr;
    if (c.savedPicturePostProcessHook || c.savedMbPostProcessHook) c.picturePostProcessHook = postPictureDeferred;
  }
  c.afterReset = 0;
}

// A picture written into the caller's buffer needs the buffer to have the stream's size: the output format's
// size is all the decoder knows of that buffer, so a stream of another size would write past it (or leave it half
// written). Such a call is refused before anything is written.
bool outputPictureRefused(const DecoderInstance& instance, const uint8_t* output, int render) {
  const DecoderCore& c = *instance.core;
  if (!render || !output || !instance.buffersExist) return false;
  if (c.outputFormat == OutputFormatKind::None || c.outputKind < 0) return false;
  return c.outputWidth != c.width || c.outputHeight != c.height;
}

// A picture went to the caller's buffer in this call: reported to the trace, and the last decoded reference is no
// longer held back once it was the one shown.
void pictureShown(DecoderInstance& instance, const PicturePlanes& picture) {
  if (picture.y == instance.forwardReference.y) instance.core->referenceHeld = 0;
  traceEvent(instance, FrameEvent::PictureShown, picture);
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

// Outputs a picture that is not decoded in this call (drop chunks, not-coded VOPs, held and reordered references)
// with this call's render flag, which the output hooks follow. 1 when the picture was written, 0 when the call
// does not render.
int outputDisplayPicture(DecoderInstance& instance, uint8_t* output, int stride, int render,
                         const PicturePlanes& display) {
  DecoderCore& c = *instance.core;
  c.render = render;
  if (!render || !instance.buffersExist) return 0;
  definePicture(instance, display);
  c.outputPlanes = display;
  if (!c.yuvOutputFormat && c.mbPostProcessHook) callHookOverPicture(instance, c.mbPostProcessHook);
  if (c.picturePostProcessHook) c.picturePostProcessHook(instance, output, stride);
  pictureShown(instance, display);
  return 1;
}

// What a VOP that is not coded shows: the last decoded reference; for a not-coded B-VOP the older reference, the
// one before it in display order.
const PicturePlanes& notCodedPicture(const DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  if (c.vopCodingType == kCodingB && c.previousReferenceType != c.previousCodingType) {
    return instance.backwardReference;
  }
  return instance.forwardReference;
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

// Decodes the VOP the core's header describes: 0 done; -1 retry the chunk with another time resolution.
int decodeVop(DecoderInstance& instance, uint8_t* output, int stride, int render) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  setPosition(c, 0);
  c.packetNumber = 0;
  c.packetFirstMacroblock = 0;
  c.packetError = 0;
  c.packetBoundary = 0;
  c.render = render;
  chooseVopPictures(instance);
  const int type = c.vopCodingType;
  if (type == kCodingB && !render) return 0;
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
        return 0;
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
      if (bitstream::nextTimeResolutionGuess(c)) return -1;
    }
  }
  traceEvent(instance, FrameEvent::VopDecoded, *c.targetPicture);
  if (render) {
    if (c.picturePostProcessHook) c.picturePostProcessHook(instance, output, stride);
    pictureShown(instance, c.outputPlanes);
  }
  if (type != kCodingB) {
    // A reference shown at once is not held back; one shown later (reordered output, or not rendered now) is.
    c.referenceHeld = render && c.displayPicture == c.targetPicture ? 0 : 1;
    std::swap(instance.forwardReference, instance.backwardReference);
  }
  c.timeResolutionGuess = -2;
  return 0;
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

}  // namespace

void postPictureDeferred(DecoderInstance& instance, uint8_t* dest, int destStride) {
  DecoderCore& c = *instance.core;
  if (c.savedMbPostProcessHook) callHookOverPicture(instance, c.savedMbPostProcessHook);
  if (c.savedPicturePostProcessHook) c.savedPicturePostProcessHook(instance, dest, destStride);
}

int decodeFrameMpeg4(DecoderInstance& instance, const uint8_t* bitstream, uint32_t length, uint8_t* output, int stride,
                     int render, FrameRequest request, int skipFlag) {
  DecoderCore& c = *instance.core;
  BitReader& r = *instance.reader;
  const bool headersOnly = request == FrameRequest::HeadersOnly;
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

restart:
  pointReader(instance, bitstream, length);
  if (length <= 2 && bitstream[0] == 0x7F) {
    // A drop chunk: the last decoded reference again, which is the picture held back when one is.
    if (outputPictureRefused(instance, output, render)) return DEC_BAD_FORMAT;
    outputDisplayPicture(instance, output, stride, render, instance.forwardReference);
    return DEC_OK;
  }
  advanceLogoFade(instance);
  c.packedChunk = 0;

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
    const int result = ensurePictureBuffers(instance, width, height);
    if (result != DEC_OK) return result;
  }

  const int shortHeader = bitstream::parseShortVideoHeader(r, c);
  if (shortHeader > 0) return shortHeader;
  if (c.shortVideoHeader) {
    // A short header carries its own picture size: the buffers follow it.
    const int result = ensurePictureBuffers(instance, c.vol.width, c.vol.height);
    if (result != DEC_OK) return result;
  }
  if ((c.lastVopType == kCodingB || c.lastVopType == kCodingS || c.vol.shape != 0) &&
      bitstream::peekBits(r, 32) == kStuffingStartCode) {
    bitstream::skipBits(r, 32);
    while (bitstream::bitsLeft(r) >= 24 && !bitstream::startCodePrefixAfter(r, 0)) bitstream::skipBits(r, 8);
  }
  bitstream::parseGovHeader(r, c);
  if (headersOnly) return DEC_OK;
  if (request == FrameRequest::Full && outputPictureRefused(instance, output, render)) return DEC_BAD_FORMAT;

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
    if (!c.shortVideoHeader) {
      if (c.vopIndex == 1 && c.mode != 0) {
        holdRestOfChunk(instance, 0);
        return DEC_OK;
      }
      const int header = bitstream::parseVopHeader(r, c);
      if (header != 0) {
        if (bitstream::retryTimeResolution(bitstream::bitsLeft(r), c)) {
          traceEvent(instance, FrameEvent::ChunkRestart, PicturePlanes{});
          goto restart;
        }
        return header < 0 ? DEC_BAD_FORMAT : header;
      }
    }
    traceEvent(instance, FrameEvent::VopParsed, PicturePlanes{});
    if (request == FrameRequest::VopHeaderOnly) return DEC_OK;
    const int type = c.vopCodingType;
    if (type == kCodingI) {
      c.packedLatch = c.packedBitstream;
      c.mLatch = c.mFlag;
    }
    selectVopFunctions(instance);
    selectPostProcessing(instance);

    int renderThis = render;
    const bool packed = c.encoderVersion >= 500 && c.packedLatch;
    const bool predicted = type == kCodingP || type == kCodingS;
    // Packed chunks in mode 0: a coded P- or S-VOP is shown after the B-VOP that follows it in the chunk (by the
    // placeholder chunk behind that), or at the end of the chunk when none does. An I-VOP is shown at once.
    if (packed && c.vopCoded && predicted && c.mode == 0) renderThis = 0;
    if (packed && c.mode != 0 && !c.afterReset && type != kCodingB && c.pictureCounter > 0) {
      outputDisplayPicture(instance, output, stride, render, instance.forwardReference);
      renderThis = 0;
    }
    if (c.skipUntilIntra) {
      if (c.shortVideoHeader && !c.lastShortHeaderIntra) return DEC_OK;
      c.skipUntilIntra = 0;
    }
    // Data partitioning of interlaced VOPs leaves the field syntax undefined: such VOPs are refused, not guessed.
    if (c.vopCoded && c.vol.dataPartitioned && c.vol.interlaced && type != kCodingB) return DEC_BAD_FORMAT;
    if (c.vopCoded) {
      if (decodeVop(instance, output, stride, renderThis) < 0) {
        exchangeDeringFlags(c);
        traceEvent(instance, FrameEvent::ChunkRestart, PicturePlanes{});
        goto restart;
      }
    } else {
      outputDisplayPicture(instance, output, stride, renderThis, notCodedPicture(instance));
    }
    c.lastVopType = type;
    if (c.markPictures) markOutputPicture(c, output, stride);
    exchangeDeringFlags(c);
    ++c.pictureCounter;

    if (packed) {
      const bool firstStepOnly = type == kCodingI || int64_t(c.chunkLength) > int64_t(c.width) * c.height;
      if (findNextVop(instance, firstStepOnly)) {
        c.packedChunk = 1;
        continue;
      }
      if (c.vopCoded && predicted && c.mode == 0) {
        outputDisplayPicture(instance, output, stride, render, instance.forwardReference);
      }
    }
    if (c.holdPending) {
      pointReader(instance, c.hold[1].buffer, c.hold[1].length);
      if (bitstream::parseVopHeader(r, c) != 0 || c.vopCodingType != kCodingB) {
        c.holdPending = 0;
        return DEC_OK;
      }
      pointReader(instance, c.hold[1].buffer, c.hold[1].length);
      holdRestOfChunk(instance, 0);
      return DEC_OK;
    }
    return DEC_OK;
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
    const int result = ensurePictureBuffers(instance, c.width, c.height);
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
  // Every picture is output as it is decoded (after the exchange it is the forward reference); one decoded without
  // rendering is held back until a call shows it.
  traceEvent(instance, FrameEvent::VopDecoded, instance.forwardReference);
  c.referenceHeld = 1;
  if (render) pictureShown(instance, instance.forwardReference);
  exchangeDeringFlags(c);
  ++c.pictureCounter;
  return DEC_OK;
}

bool holdsPictureBack(const DecoderInstance& instance) {
  return instance.buffersExist && instance.core->referenceHeld != 0;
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
