/*
 * Walks through the headers that precede a VOP and stores their fields in the core, mostly in
 * core.vol. Each parser peeks at a start code and leaves the reader in place when it isn't the one
 * expected, so optional headers can be tried in turn. User data sets the encoder version and
 * build, which later parsing consults, so it has to be applied in stream order. The VOL parser
 * writes fields as it reads them; a rejected VOL therefore leaves core.vol partly updated, and
 * volSeen is set only on success.
 */
#include "decoder/bitstream/stream_headers.h"

#include "decoder/bitstream/quant_matrices.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace nubra::bitstream {

namespace {

constexpr uint32_t kVosStartCode = 0x000001B0;
constexpr uint32_t kUserDataStartCode = 0x000001B2;
constexpr uint32_t kGovStartCode = 0x000001B3;
constexpr uint32_t kVoStartCode = 0x000001B5;

// Marker bits are passed over without checking their value.
void skipMarker(BitReader& r) { skipBits(r, 1); }

int32_t read(BitReader& r, int n) { return int32_t(readBits(r, n)); }

// A loaded matrix: up to 64 values in zigzag order; a 0 ends the list and the last value fills the rest.
void readMatrix(BitReader& r, int32_t matrix[64]) {
  // The values 8, 20, 0 put 8 at position 0 and 20 in the other 63 places. The closing 0 is
  // consumed, but a list of 64 values has none.
  int32_t last = 0;
  int i = 0;
  for (; i < 64; ++i) {
    const int32_t value = read(r, 8);
    if (value == 0) break;
    last = value;
    matrix[kZigzagScan[i]] = value;
  }
  // A list that starts with 0 has no value to repeat; the matrix then keeps its entries.
  if (i > 0) {
    for (; i < 64; ++i) matrix[kZigzagScan[i]] = last;
  }
}

}  // namespace

int parseVisualObjectSequence(BitReader& r, DecoderCore& core, bool headersOnly) {
  if (peekBits(r, 32) == kVosStartCode) {
    skipBits(r, 32);
    core.profileAndLevel = read(r, 8);
    parseUserDataBlocks(r, core, headersOnly);
  }
  return 1;
}

// The fields are read only to move past them; nothing is kept in the core.
int parseVisualObject(BitReader& r, DecoderCore&) {
  if (peekBits(r, 32) != kVoStartCode) return 0;
  skipBits(r, 32);
  if (readBit(r)) skipBits(r, 4 + 3);  // visual_object_verid, visual_object_priority
  const uint32_t type = readBits(r, 4);
  // Types 1 and 2 are the ones that carry a video signal description; for others the reader is
  // already at the end of the fields.
  if (type == 1 || type == 2) {
    if (readBit(r)) {  // video_signal_type
      skipBits(r, 3 + 1);
      if (readBit(r)) skipBits(r, 24);  // colour description
    }
  }
  return 1;
}

// Each pass consumes at least the start code, so the loop advances, and it ends once fewer than 32
// bits remain.
void parseUserDataBlocks(BitReader& r, DecoderCore& core, bool headersOnly) {
  while (peekBits(r, 32) == kUserDataStartCode && bitsLeft(r) >= 32) parseUserData(r, core, headersOnly);
}

// Two spellings are understood. "Pemu501Build413" gives version 501 and build 413 and returns
// before the flags are looked at; "Pemu503b1393p" gives version 503, build 1393 and sets the
// packed flags. Text without the brand word changes nothing.
void applyUserDataText(DecoderCore& core, const char* text) {
  static constexpr char kBrand[] = "Pemu";
  const char* brand = std::strstr(text, kBrand);
  if (!brand) return;
  // strtol stops at the first character that is no digit and gives 0 when there is none.
  core.encoderVersion = int32_t(std::strtol(brand + 4, nullptr, 10));
  if (const char* build = std::strstr(text, "Build")) {
    core.encoderBuild = int32_t(std::strtol(build + 5, nullptr, 10));
    return;
  }
  if (core.encoderVersion >= 500) {
    // Rounds up to whole macroblocks, for example 1080 to 16 * 68 = 1088; core.width and
    // core.height must be set by now.
    core.mcWidth = 16 * ((core.width + 15) / 16);
    core.mcHeight = 16 * ((core.height + 15) / 16);
  }
  // The letters are looked for in the text without the brand word's own characters.
  char masked[65];
  // Copies a fixed 65 bytes, so text must point to an array of at least that size, terminator
  // included, and not to a short literal. The masking is needed because the brand word itself
  // contains an 'm', which would otherwise set mFlag each time.
  std::memcpy(masked, text, sizeof(masked));
  for (char* p = std::strstr(masked, kBrand); p; p = std::strstr(p + 4, kBrand)) std::memset(p, ' ', 4);
  if (const char* b = std::strchr(masked, 'b')) core.encoderBuild = int32_t(std::strtol(b + 1, nullptr, 10));
  if (std::strchr(masked, 'p')) core.packedBitstream = core.packedLatch = 1;
  if (std::strchr(masked, 'm')) core.mFlag = core.mLatch = 1;
}

void parseUserData(BitReader& r, DecoderCore& core, bool) {
  skipBits(r, 32);
  // The flags describe the latest block: they are cleared here even if the new text has no brand
  // word to set them again.
  core.packedBitstream = core.packedLatch = 0;
  core.mFlag = core.mLatch = 0;
  // The last byte is never written and stays the terminator. Text beyond 64 bytes wraps around: in
  // a block of 70 bytes, the final 6 overwrite positions 0 to 5.
  char text[65] = {};
  int position = 0;
  // Stops in front of the next start code prefix, leaving it for the following parser.
  while (bitsLeft(r) >= 8 && peekBits(r, 24) != 0x000001) {
    text[position] = char(readBits(r, 8));
    position = (position + 1) % 64;
  }
  applyUserDataText(core, text);
}

// A disable bit of 0 means that the flags of its group follow. With 1 the old flags stay in place,
// so readers must test the disable bit first, as parseVopComplexityEstimation does.
void parseComplexityEstimationHeader(BitReader& r, DecoderCore& core) {
  ComplexityEstimation& e = core.vol.complexity;
  e.estimationMethod = read(r, 2);
  if (e.estimationMethod != 0 && e.estimationMethod != 1) return;
  e.shapeDisable = read(r, 1);
  if (!e.shapeDisable) {
    // The order of these lists is the order of the bits in the stream and can't be rearranged
    // freely.
    for (int32_t* f : {&e.opaque, &e.transparent, &e.intraCae, &e.interCae, &e.noUpdate, &e.upsampling})
      *f = read(r, 1);
  }
  e.textureSet1Disable = read(r, 1);
  if (!e.textureSet1Disable) {
    for (int32_t* f : {&e.intraBlocks, &e.interBlocks, &e.inter4vBlocks, &e.notCodedBlocks}) *f = read(r, 1);
  }
  skipMarker(r);
  e.textureSet2Disable = read(r, 1);
  if (!e.textureSet2Disable) {
    for (int32_t* f : {&e.dctCoefs, &e.dctLines, &e.vlcSymbols, &e.vlcBits}) *f = read(r, 1);
  }
  e.motionCompensationDisable = read(r, 1);
  if (!e.motionCompensationDisable) {
    for (int32_t* f : {&e.apm, &e.npm, &e.interpolateMcQ, &e.forwBackMcQ, &e.halfpel2, &e.halfpel4}) *f = read(r, 1);
  }
  skipMarker(r);
  if (e.estimationMethod == 1) {
    e.version2Disable = read(r, 1);
    if (!e.version2Disable) {
      e.sadct = read(r, 1);
      e.quarterpel = read(r, 1);
    }
  }
}

int parseVolHeader(BitReader& r, DecoderCore& core, bool) {
  VolFields& v = core.vol;
  const uint32_t next = peekBits(r, 32);
  // An optional video object start code (00 00 01 00 to 00 00 01 1F) may precede the layer.
  if (next >= 0x00000100 && next <= 0x0000011F) skipBits(r, 32);
  // Only 28 bits are compared because the last four bits of the start code are the layer id: 00 00
  // 01 23 matches the prefix and gives id 3.
  const uint32_t prefix = peekBits(r, 28);
  if (prefix != 0x0000012) {
    if ((core.streamFlags & 2) && prefix == 0x000001B) return kVolOtherStartCode;
    return kVolAbsent;
  }
  skipBits(r, 28);
  v.videoObjectLayerId = read(r, 4);
  v.randomAccessibleVol = read(r, 1);
  v.videoObjectTypeIndication = read(r, 8);
  v.isObjectLayerIdentifier = read(r, 1);
  if (v.isObjectLayerIdentifier) {
    v.verid = read(r, 4);
    v.priority = read(r, 3);
  } else {
    // Version 1 is assumed without an identifier. It matters further down: spriteEnable is then
    // one bit wide, and the quarter-sample, newpred and reduced-resolution bits aren't read.
    v.verid = 1;
    v.priority = 1;
  }
  v.aspectRatioInfo = read(r, 4);
  if (v.aspectRatioInfo == 15) {
    v.parWidth = read(r, 8);
    v.parHeight = read(r, 8);
  }
  v.volControlParameters = read(r, 1);
  if (v.volControlParameters) {
    v.chromaFormat = read(r, 2);
    v.lowDelay = read(r, 1);
    v.vbvParameters = read(r, 1);
    if (v.vbvParameters) {
      v.firstHalfBitRate = read(r, 15);
      skipMarker(r);
      v.latterHalfBitRate = read(r, 15);
      skipMarker(r);
      v.firstHalfVbvBufferSize = read(r, 15);
      skipMarker(r);
      v.latterHalfVbvBufferSize = read(r, 3);
      v.firstHalfVbvOccupancy = read(r, 11);
      skipMarker(r);
      v.latterHalfVbvOccupancy = read(r, 15);
      skipMarker(r);
    }
  }
  v.shape = read(r, 2);
  if (v.shape != 0) {
    core.unsupportedTools = kUnsupportedShapeOrStaticSprite;
    return DEC_UNSUPPORTED;
  }
  skipMarker(r);
  v.timeIncrementResolution = read(r, 16);
  // A resolution from the stream replaces any guess; -2 makes nextTimeResolutionGuess decline to
  // try others.
  core.timeResolutionGuess = -2;
  skipMarker(r);
  v.fixedVopRate = read(r, 1);
  // The width of this field depends on the resolution, which must therefore be read before it.
  if (v.fixedVopRate) v.fixedVopTimeIncrement = read(r, timeIncrementBits(v.timeIncrementResolution));
  skipMarker(r);
  v.width = read(r, 13);
  skipMarker(r);
  v.height = read(r, 13);
  skipMarker(r);
  v.interlaced = read(r, 1);
  v.obmcDisable = read(r, 1);
  if (v.timeIncrementResolution <= 1) v.obmcDisable = 1;
  v.spriteEnable = read(r, v.verid == 1 ? 1 : 2);
  // Each skip below covers two fields, 2 * (13 + 1) = 28 bits.
  if (v.spriteEnable == 1) {
    // Sprite size and position, four 13-bit fields with their markers.
    skipBits(r, 28);
    skipBits(r, 28);
  }
  if (v.spriteEnable == 1 || v.spriteEnable == 2) {
    v.spriteWarpingPoints = read(r, 6);
    // Unlike the other tools flagged here, this one doesn't end the parse; the bits are assigned,
    // so a later rejection replaces them.
    if (v.spriteWarpingPoints == 3) core.unsupportedTools = kUnsupportedThreeWarpingPoints;
    v.spriteWarpingAccuracy = read(r, 2);
    v.spriteBrightnessChange = read(r, 1);
    if (v.spriteEnable == 1) v.lowLatencySpriteEnable = read(r, 1);
  }
  if (v.spriteEnable == 1) {
    core.unsupportedTools = kUnsupportedShapeOrStaticSprite;
    return DEC_UNSUPPORTED;
  }
  v.sadctDisable = 0;
  v.not8Bit = read(r, 1);
  if (v.not8Bit) {
    v.quantPrecision = read(r, 4);
    v.bitsPerPixel = read(r, 4);
    core.unsupportedTools = kUnsupportedNot8Bit;
    return DEC_UNSUPPORTED;
  }
  // parseVopHeader reads the quantiser with this many bits, so the default must be set when the
  // stream sends no precision.
  v.quantPrecision = 5;
  v.bitsPerPixel = 8;
  v.quantType = read(r, 1);
  // With quantType 0 both matrices keep their former contents.
  if (v.quantType) {
    v.loadIntraQuantMat = read(r, 1);
    if (v.loadIntraQuantMat) {
      readMatrix(r, v.intraQuantMatrix);
    } else {
      std::memcpy(v.intraQuantMatrix, kDefaultIntraMatrix, sizeof(kDefaultIntraMatrix));
    }
    v.loadNonintraQuantMat = read(r, 1);
    if (v.loadNonintraQuantMat) {
      readMatrix(r, v.nonintraQuantMatrix);
    } else {
      std::memcpy(v.nonintraQuantMatrix, kDefaultNonIntraMatrix, sizeof(kDefaultNonIntraMatrix));
    }
  }
  v.quarterSample = v.verid != 1 ? read(r, 1) : 0;
  v.complexityEstimationDisable = read(r, 1);
  if (!v.complexityEstimationDisable) parseComplexityEstimationHeader(r, core);
  v.resyncMarkerDisable = read(r, 1);
  v.dataPartitioned = read(r, 1);
  v.reversibleVlc = v.dataPartitioned ? read(r, 1) : 0;
  if (v.verid != 1) {
    v.newpredEnable = read(r, 1);
    if (v.newpredEnable) {
      v.requestedUpstreamMessageType = read(r, 2);
      v.newpredSegmentType = read(r, 1);
      core.unsupportedTools = kUnsupportedNewpred;
      return DEC_UNSUPPORTED;
    }
    v.reducedResolutionVopEnable = read(r, 1);
    if (v.reducedResolutionVopEnable) {
      core.unsupportedTools = kUnsupportedReducedResolution;
      return DEC_UNSUPPORTED;
    }
  } else {
    v.newpredEnable = 0;
    v.reducedResolutionVopEnable = 0;
  }
  v.scalability = read(r, 1);
  // Version 412 is let through with the bit set, and parsing goes on as for a plain layer.
  if (v.scalability && core.encoderVersion != 412) {
    core.unsupportedTools = kUnsupportedScalability;
    return DEC_UNSUPPORTED;
  }
  // A layer without picture area has nothing to decode (and would divide by zero in the GMC set-up).
  if (v.width == 0 || v.height == 0) return DEC_BAD_FORMAT;
  byteAlign(r);
  if (peekBits(r, 24) != 0x000001) {
    // The copy looks one byte ahead, so a single stray byte before the next start code is skipped
    // and r stays put when no start code follows it.
    BitReader ahead = r;
    skipBits(ahead, 8);
    if (peekBits(ahead, 24) == 0x000001) skipBits(r, 8);
  }
  if (peekBits(r, 32) == kUserDataStartCode) parseUserData(r, core, false);
  // Makes updateTimes pick a new unit from the next interlaced B-VOP, since the time resolution
  // may have changed.
  core.fieldTimeUnit = -1;
  core.volSeen = 1;
  return DEC_OK;
}

int parseGovHeader(BitReader& r, DecoderCore& core) {
  if (peekBits(r, 32) != kGovStartCode) return 0;
  skipBits(r, 32);
  // The 18 bits are stored packed as they come, hours, minutes, marker and seconds together;
  // secondsCount isn't changed.
  core.timeCode = read(r, 18);
  core.closedGov = read(r, 1);
  core.brokenLink = read(r, 1);
  return 0;
}

}  // namespace nubra::bitstream
