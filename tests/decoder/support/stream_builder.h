// Test-only builders of MPEG-4 stream headers on top of the bit writer: visual object sequence, visual object,
// user data, VOL, GOV, VOP and short video headers, with every field settable, so that tests can make the
// streams no fixture has (rejected VOLs, loaded matrices, GMC trajectories, VOL-less streams...).
#pragma once

#include "tests/decoder/support/bit_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nubra::test {

struct VolSpec {
  bool videoObjectStartCode = true;
  int randomAccessibleVol = 0;
  int typeIndication = 1;
  int isObjectLayerIdentifier = 0;
  int verid = 1;  // written only with isObjectLayerIdentifier
  int priority = 1;
  int aspectRatioInfo = 1;
  int parWidth = 0, parHeight = 0;  // with aspect ratio 15
  int volControlParameters = 0;
  int chromaFormat = 1, lowDelay = 1, vbvParameters = 0;
  int shape = 0;
  int timeResolution = 25;
  int fixedVopRate = 0, fixedVopTimeIncrement = 1;
  int width = 176, height = 144;
  int interlaced = 0;
  int obmcDisable = 1;
  int spriteEnable = 0;
  int warpingPoints = 0, warpingAccuracy = 0, brightnessChange = 0;
  int not8Bit = 0, quantPrecision = 5, bitsPerPixel = 8;
  int quantType = 0;
  std::vector<int> intraMatrix;     // zigzag order; written when non-empty (a 0 may end it)
  std::vector<int> nonIntraMatrix;  // zigzag order
  int quarterSample = 0;
  int complexityEstimationDisable = 1;
  int estimationMethod = 0;  // with complexity estimation: every flag group enabled, every flag 1
  int resyncMarkerDisable = 1;
  int dataPartitioned = 0, reversibleVlc = 0;
  int newpredEnable = 0, reducedResolution = 0;
  int scalability = 0;
};

struct VopSpec {
  int codingType = 0;      // 0 I, 1 P, 2 B, 3 S
  int moduloTimeBase = 0;  // number of '1' bits
  int timeIncrement = 0;
  int timeResolution = 25;  // decides the width of the increment
  int coded = 1;
  int roundingType = 0;
  int intraDcVlcThr = 0;
  int topFieldFirst = 0, alternateVerticalScan = 0;  // interlaced VOLs
  bool interlaced = false;
  bool gmcVol = false;
  int warpingPoints = 0;         // as the VOL declares
  int trajectory[3][2] = {};     // du, dv per point
  bool oldBuildMarkers = false;  // no marker between du and dv
  bool brightnessChange = false;
  int brightnessValue = 0;  // written with brightnessChange: -16..-1, 1..16 only
  int quant = 4;
  int quantPrecision = 5;
  int fcodeForward = 1, fcodeBackward = 1;
  // Macroblock data written bit by bit straight after the header (video packets need not start on a byte).
  std::function<void(BitWriter&)> macroblocks;
  // Bytes after the header (macroblock data stand-in); the VOP ends with stuffing after them.
  std::vector<uint8_t> payload;
};

struct ShortHeaderSpec {
  int temporalReference = 0;
  int sourceFormat = 2;
  int pictureCodingType = 0;  // 0 I, 1 P
  int quant = 8;
  std::vector<uint8_t> psupp;
  std::vector<uint8_t> payload;
  bool alignAfter = true;  // zero bits up to the byte boundary after the payload
};

void writeVisualObjectSequence(BitWriter& w, int profile = 1);
void writeVisualObject(BitWriter& w);
void writeUserData(BitWriter& w, const std::string& text);
void writeVol(BitWriter& w, const VolSpec& vol);
void writeGov(BitWriter& w, uint32_t timeCode = 0, int closedGov = 1, int brokenLink = 0);
void writeVop(BitWriter& w, const VopSpec& vop);
void writeShortHeader(BitWriter& w, const ShortHeaderSpec& header);
// A dmv code (sprite trajectory component) as the standard codes it.
void writeDmv(BitWriter& w, int value);

// A chunk of one VOL (with the visual object headers) and one VOP.
std::vector<uint8_t> volAndVop(const VolSpec& vol, const VopSpec& vop);

}  // namespace nubra::test
