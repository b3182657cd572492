/*
 * Writes MPEG-4 Visual and short-header syntax field by field into a BitWriter. The flags in a
 * spec decide which optional fields follow, in the order a decoder reads them, so one wrong width
 * or condition shifts everything after it. Nothing carries over from a VOL to a VOP: time
 * resolution, interlacing, GMC, warping points and quantiser precision are repeated in VopSpec,
 * and the caller has to keep them equal to the VolSpec for a consistent stream.
 */
#include "tests/decoder/support/stream_builder.h"

#include "decoder/bitstream/bit_reader.h"

namespace nubra::test {

void writeVisualObjectSequence(BitWriter& w, int profile) {
  w.startCode(0xB0);
  w.put(uint32_t(profile), 8);
}

void writeVisualObject(BitWriter& w) {
  w.startCode(0xB5);
  w.putBit(0);  // is_visual_object_identifier
  w.put(1, 4);  // visual_object_type: video
  w.putBit(0);  // video_signal_type
  w.stuffing();
}

void writeUserData(BitWriter& w, const std::string& text) {
  w.startCode(0xB2);
  for (char ch : text) w.put(uint8_t(ch), 8);
}

namespace {

void writeMatrix(BitWriter& w, const std::vector<int>& values) {
  // No terminator is added, so a matrix of fewer than 64 values needs its own closing 0.
  for (int v : values) w.put(uint32_t(v), 8);
}

void writeComplexityHeader(BitWriter& w, int method) {
  w.put(uint32_t(method), 2);
  // Other methods consist of the two method bits alone, without flag groups.
  if (method != 0 && method != 1) return;
  w.putBit(0);  // shape complexity enabled
  w.put(0x3F, 6);
  w.putBit(0);  // texture set 1 enabled
  w.put(0xF, 4);
  w.putMarker();
  w.putBit(0);  // texture set 2 enabled
  w.put(0xF, 4);
  w.putBit(0);  // motion compensation enabled
  w.put(0x3F, 6);
  w.putMarker();
  if (method == 1) {
    w.putBit(0);
    w.put(3, 2);
  }
}

}  // namespace

void writeVol(BitWriter& w, const VolSpec& v) {
  if (v.videoObjectStartCode) w.startCode(0x00);
  w.startCode(0x20);
  w.putBit(v.randomAccessibleVol);
  w.put(uint32_t(v.typeIndication), 8);
  w.putBit(v.isObjectLayerIdentifier);
  if (v.isObjectLayerIdentifier) {
    w.put(uint32_t(v.verid), 4);
    w.put(uint32_t(v.priority), 3);
  }
  w.put(uint32_t(v.aspectRatioInfo), 4);
  if (v.aspectRatioInfo == 15) {
    w.put(uint32_t(v.parWidth), 8);
    w.put(uint32_t(v.parHeight), 8);
  }
  w.putBit(v.volControlParameters);
  if (v.volControlParameters) {
    w.put(uint32_t(v.chromaFormat), 2);
    w.putBit(v.lowDelay);
    w.putBit(v.vbvParameters);
    if (v.vbvParameters) {
      // Bit rate, buffer size and occupancy are each split into a high and a low part. The markers
      // keep long zero runs from imitating a start code; the 3-bit low part of the buffer size has
      // none after it.
      w.put(1000, 15), w.putMarker();
      w.put(0, 15), w.putMarker();
      w.put(100, 15), w.putMarker();
      w.put(0, 3);
      w.put(50, 11), w.putMarker();
      w.put(0, 15), w.putMarker();
    }
  }
  w.put(uint32_t(v.shape), 2);
  w.putMarker();
  w.put(uint32_t(v.timeResolution), 16);
  w.putMarker();
  w.putBit(v.fixedVopRate);
  // The width comes from the decoder's own helper, so writer and reader agree on it.
  if (v.fixedVopRate) w.put(uint32_t(v.fixedVopTimeIncrement), nubra::bitstream::timeIncrementBits(v.timeResolution));
  if (v.shape != 0) {
    w.stuffing();
    return;  // the decoder rejects other shapes before reading more
  }
  w.putMarker();
  w.put(uint32_t(v.width), 13);
  w.putMarker();
  w.put(uint32_t(v.height), 13);
  w.putMarker();
  w.putBit(v.interlaced);
  w.putBit(v.obmcDisable);
  // The field grows from one bit to two when verid is not 1, and GMC (value 2) fits just the wider
  // form. The verid itself reaches the stream only when isObjectLayerIdentifier is set.
  w.put(uint32_t(v.spriteEnable), v.verid == 1 ? 1 : 2);
  if (v.spriteEnable == 1) {
    for (int i = 0; i < 4; ++i) {
      w.put(16, 13);
      w.putMarker();
    }
  }
  if (v.spriteEnable == 1 || v.spriteEnable == 2) {
    w.put(uint32_t(v.warpingPoints), 6);
    w.put(uint32_t(v.warpingAccuracy), 2);
    w.putBit(v.brightnessChange);
    if (v.spriteEnable == 1) w.putBit(0);
  }
  w.putBit(v.not8Bit);
  if (v.not8Bit) {
    w.put(uint32_t(v.quantPrecision), 4);
    w.put(uint32_t(v.bitsPerPixel), 4);
  }
  w.putBit(v.quantType);
  if (v.quantType) {
    // An empty matrix leaves a load flag of 0, after which writeMatrix adds nothing.
    w.putBit(!v.intraMatrix.empty());
    writeMatrix(w, v.intraMatrix);
    w.putBit(!v.nonIntraMatrix.empty());
    writeMatrix(w, v.nonIntraMatrix);
  }
  if (v.verid != 1) w.putBit(v.quarterSample);
  w.putBit(v.complexityEstimationDisable);
  if (!v.complexityEstimationDisable) writeComplexityHeader(w, v.estimationMethod);
  w.putBit(v.resyncMarkerDisable);
  w.putBit(v.dataPartitioned);
  if (v.dataPartitioned) w.putBit(v.reversibleVlc);
  if (v.verid != 1) {
    w.putBit(v.newpredEnable);
    if (v.newpredEnable) w.put(0, 3);
    w.putBit(v.reducedResolution);
  }
  w.putBit(v.scalability);
  w.stuffing();
}

void writeGov(BitWriter& w, uint32_t timeCode, int closedGov, int brokenLink) {
  w.startCode(0xB3);
  w.put(timeCode, 18);
  w.putBit(closedGov);
  w.putBit(brokenLink);
  w.stuffing();
}

// Writes a prefix for the bit length, then the value in that many bits; negative values are offset
// by 2^length - 1, so their top bit is 0. For 5 the length is 3: prefix 100, code 101. For -5 the
// code is -5 + 7 = 2, written 010. The 15 prefixes cover magnitudes up to 16383.
void writeDmv(BitWriter& w, int value) {
  if (value == 0) {
    w.put(0, 2);
    return;
  }
  const int magnitude = value < 0 ? -value : value;
  int length = 0;
  while ((1 << length) <= magnitude) ++length;
  static const char* const kPrefix[] = {"00",       "010",       "011",        "100",         "101",
                                        "110",      "1110",      "11110",      "111110",      "1111110",
                                        "11111110", "111111110", "1111111110", "11111111110", "111111111110"};
  for (const char* p = kPrefix[length]; *p; ++p) w.putBit(*p - '0');
  const uint32_t code = value > 0 ? uint32_t(value) : uint32_t(value + (1 << length) - 1);
  w.put(code, length);
}

void writeVop(BitWriter& w, const VopSpec& v) {
  w.startCode(0xB6);
  w.put(uint32_t(v.codingType), 2);
  // Whole seconds are counted in unary: two 1 bits and the closing 0 mean two seconds on.
  for (int i = 0; i < v.moduloTimeBase; ++i) w.putBit(1);
  w.putBit(0);
  w.putMarker();
  w.put(uint32_t(v.timeIncrement), nubra::bitstream::timeIncrementBits(v.timeResolution));
  w.putMarker();
  w.putBit(v.coded);
  if (!v.coded) {
    w.stuffing();
    return;
  }
  if (v.codingType == 1 || (v.codingType == 3 && v.gmcVol)) w.putBit(v.roundingType);
  w.put(uint32_t(v.intraDcVlcThr), 3);
  if (v.interlaced) {
    w.putBit(v.topFieldFirst);
    w.putBit(v.alternateVerticalScan);
  }
  if (v.codingType == 3 && v.gmcVol) {
    for (int i = 0; i < v.warpingPoints; ++i) {
      writeDmv(w, v.trajectory[i][0]);
      if (!v.oldBuildMarkers) w.putMarker();
      writeDmv(w, v.trajectory[i][1]);
      w.putMarker();
    }
    if (v.brightnessChange) {
      // '0' prefix: sign and 4 bits for -16..-1 and 1..16.
      w.putBit(0);
      const int b = v.brightnessValue;
      // Each half counts up from its low end: 1 gives sign 1 and code 0, 16 gives code 15, -16
      // gives sign 0 and code 0, -1 gives code 15.
      w.putBit(b > 0);
      w.put(uint32_t(b > 0 ? b - 1 : b + 16), 4);
    }
  }
  w.put(uint32_t(v.quant), v.quantPrecision);
  if (v.codingType != 0) w.put(uint32_t(v.fcodeForward), 3);
  if (v.codingType == 2) w.put(uint32_t(v.fcodeBackward), 3);
  if (v.macroblocks) v.macroblocks(w);
  w.bytes(v.payload);
  w.stuffing();
}

void writeShortHeader(BitWriter& w, const ShortHeaderSpec& h) {
  // The 22-bit start marker has to begin on a byte boundary, wherever the preceding data ended.
  w.alignZero();
  w.put(0x20, 22);
  w.put(uint32_t(h.temporalReference), 8);
  w.putMarker();
  w.putBit(0);
  w.put(0, 3);
  w.put(uint32_t(h.sourceFormat), 3);
  w.putBit(h.pictureCodingType);
  w.put(0, 4);
  w.put(uint32_t(h.quant), 5);
  w.putBit(0);
  // A 1 bit announces each extra byte, and the 0 after the loop closes the list.
  for (uint8_t b : h.psupp) {
    w.putBit(1);
    w.put(b, 8);
  }
  w.putBit(0);
  w.bytes(h.payload);
  if (h.alignAfter) w.alignZero();
}

std::vector<uint8_t> volAndVop(const VolSpec& vol, const VopSpec& vop) {
  BitWriter w;
  writeVisualObjectSequence(w);
  writeVisualObject(w);
  writeVol(w, vol);
  writeVop(w, vop);
  return w.data();
}

}  // namespace nubra::test
