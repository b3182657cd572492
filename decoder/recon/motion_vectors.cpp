/*
 * Turns coded vector differences into stored motion vectors: read the difference, add the
 * predictor, wrap, check the range, write into the core's arrays. Prediction reads those same
 * arrays, so macroblocks must be decoded in raster order and the blocks of one macroblock from 0
 * to 3. Entries of -2 in mbTypeMap decide which neighbours may take part. A failed decode returns
 * 0 and leaves the arrays as they were, though bits may already be consumed.
 */
#include "decoder/recon/motion_vectors.h"

#include <algorithm>
#include <cstdlib>

#include "decoder/tables/mpeg4_tables.h"

namespace nubra::recon {

namespace {

using bitstream::BitReader;

std::int16_t cut16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The larger of min(a, b) and min(max(a, b), c): for 5, -3, 9 that is max(-3, min(5, 9)) = 5.
std::int16_t median3(std::int16_t a, std::int16_t b, std::int16_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Each component has its own median, so the result can be a vector no candidate holds: (1, 5), (2,
// 9), (3, 1) give (2, 5).
MotionVector median(const MotionVector& a, const MotionVector& b, const MotionVector& c) {
  return {median3(a.x, b.x, c.x), median3(a.y, b.y, c.y)};
}

// ((a + b) >> 1) | ((a + b) & 1) per component: the mean of the two field vectors, odd halves kept odd.
MotionVector fieldAverage(const MotionVector& a, const MotionVector& b) {
  // A sum of 5 gives 2 | 1 = 3, a sum of 7 gives 3 | 1 = 3, and a sum of -3 gives -2 | 1 = -1.
  auto mean = [](int u, int v) { return cut16(((u + v) >> 1) | ((u + v) & 1)); };
  return {mean(a.x, b.x), mean(a.y, b.y)};
}

// Candidate k (0..2) of a block: the macroblock it lies in (dx, dy relative to the current one) and its entry.
struct Candidate {
  int dx, dy, entry;
};

// Own entries always have a lower number than the block being predicted, so they are already
// stored when it is decoded.
constexpr Candidate kCandidates[4][3] = {
    {{-1, 0, 1}, {0, -1, 2}, {1, -1, 2}},  // block 0: left 1, above 2, above-right 2
    {{0, 0, 0}, {0, -1, 3}, {1, -1, 2}},   // block 1: own 0, above 3, above-right 2
    {{-1, 0, 3}, {0, 0, 0}, {0, 0, 1}},    // block 2: left 3, own 0, own 1
    {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}},     // block 3: own 2, 0, 1
};

// Fills the four block entries alike, so that a later neighbour finds the vector whichever entry
// its candidate names; entries 4 and 5 stay untouched.
void storeBlockVectors(const DecoderCore& core, MotionVector* array, int column, int row, const MotionVector& v) {
  for (int entry = 0; entry < 4; ++entry) vectorAt(core, array, column, row, entry) = v;
}

}  // namespace

int decodeMotionCode(BitReader& reader) {
  if (bitstream::peekBits(reader, 1) == 1) {
    bitstream::skipBits(reader, 1);
    return 0;
  }
  const tables::ValueCode& code =
      tables::motionCodes().codes[bitstream::peekBits(reader, tables::MotionCodeTable::kLookBits)];
  // Length 0 marks a bit pattern without a code; the reader then stays in front of it.
  if (code.length == 0) return kInvalidMotionCode;
  bitstream::skipBits(reader, code.length);
  return code.value;
}

// With f_code 3, code -2 and residual 1 the magnitude is ((2 - 1) << 2) + 1 + 1 = 6, so the
// difference is -6. On failure the difference keeps its old value.
bool decodeMotionDifference(BitReader& reader, int fcode, int& difference) {
  const int code = decodeMotionCode(reader);
  if (code == kInvalidMotionCode) return false;
  const int rsize = fcode - 1;
  if (rsize <= 0 || code == 0) {
    difference = code;
    return true;
  }
  const int residual = static_cast<int>(bitstream::readBits(reader, rsize));
  const int magnitude = ((std::abs(code) - 1) << rsize) + residual + 1;
  difference = code < 0 ? -magnitude : magnitude;
  return true;
}

bool decodeVectorDifference(BitReader& reader, int fcode, int& dx, int& dy) {
  const auto& codes = tables::motionCodes().codes;
  constexpr int kLook = tables::MotionCodeTable::kLookBits;
  const int rsize = fcode - 1;
  // Two codes of at most 13 bits and two residuals of at most 6 fit the 57 bits of one load.
  std::uint64_t bits = bitstream::bitsFrom(reader, reader.position);
  int used = 0;
  auto component = [&](int& difference) {
    // The unread bits are kept at the top of the word, so the table index is its highest kLook
    // bits and each use shifts them out.
    const tables::ValueCode& code = codes[bits >> (64 - kLook)];
    if (code.length == 0) return false;
    bits <<= code.length;
    used += code.length;
    int value = code.value;
    // The test for rsize > 0 also keeps the shift by 64 - rsize below 64, the width of the word,
    // where it would be undefined.
    if (rsize > 0 && value != 0) {
      const int residual = static_cast<int>(bits >> (64 - rsize));
      bits <<= rsize;
      used += rsize;
      const int magnitude = ((std::abs(value) - 1) << rsize) + residual + 1;
      value = value < 0 ? -magnitude : magnitude;
    }
    difference = value;
    return true;
  };
  // The && stops after an invalid x, so y is neither read nor changed; the skip below then covers
  // just the bits of the valid parts.
  const bool valid = component(dx) && component(dy);
  bitstream::skipBits(reader, used);
  return valid;
}

// Corrects by one range at most. With f_code 1 the range is -32..31, and 30 + 5 = 35 becomes 35 -
// 64 = -29. A value further out stays outside, which insideFcodeRange then catches.
int wrapVectorComponent(int value, int fcode) {
  const int f = 1 << std::max(fcode - 1, 0);
  const int low = -32 * f, high = 32 * f - 1, range = 64 * f;
  if (value < low) return value + range;
  if (value > high) return value - range;
  return value;
}

bool insideFcodeRange(int x, int y, int fcode) {
  const int f = 1 << std::max(fcode - 1, 0);
  const int low = -32 * f, high = 32 * f - 1;
  return x >= low && x <= high && y >= low && y <= high;
}

namespace {

// Median prediction over the candidates of a block, fetched by `candidate`. A candidate whose macroblock is
// marked unavailable in mbTypeMap (outside the picture, or an earlier video packet) counts as zero; with two
// unavailable the third is the predictor, with three the predictor is zero. The first row (blocks 0 and 1) and
// short-header GOB rows predict from the left only.
template <typename Fetch>
MotionVector medianPrediction(const DecoderCore& core, int column, int row, int block, Fetch candidate) {
  if ((row == 0 && block <= 1) || (core.shortVideoHeader && core.gobHeaderRow > 0)) {
    // Block 1 has block 0 of its own macroblock on its left, so no availability test is needed.
    if (block == 1) return candidate(Candidate{0, 0, 0});
    if (column == 0 || core.mbTypeMap.at(column - 1, row) == -2) return {0, 0};
    return candidate(Candidate{-1, 0, 1});
  }
  MotionVector candidates[3];
  int unavailable = 0, lastAvailable = 0;
  for (int k = 0; k < 3; ++k) {
    const Candidate& c = kCandidates[block][k];
    // Candidates inside the current macroblock bypass the map, whatever its own entry holds.
    const bool outside = c.dx != 0 || c.dy != 0;
    if (outside && core.mbTypeMap.at(column + c.dx, row + c.dy) == -2) {
      candidates[k] = {0, 0};
      ++unavailable;
    } else {
      candidates[k] = candidate(c);
      lastAvailable = k;
    }
  }
  // Only block 0 can get here, as the other blocks have at least one candidate of their own. With
  // a single one unavailable its zero still takes part: 0, 4 and 6 give 4.
  if (unavailable == 3) return {0, 0};
  if (unavailable == 2) return candidates[lastAvailable];
  return median(candidates[0], candidates[1], candidates[2]);
}

}  // namespace

MotionVector predictMotionVector(const DecoderCore& core, int column, int row, int block) {
  return medianPrediction(core, column, row, block, [&](const Candidate& c) {
    return vectorAt(core, core.motionVectors, column + c.dx, row + c.dy, c.entry);
  });
}

MotionVector predictMotionVectorInterlaced(const DecoderCore& core, int borderedColumn, int borderedRow, int block,
                                           int field) {
  // The map and vector accessors add the border themselves, so it is taken off here.
  const int column = borderedColumn - 1, row = borderedRow - 1;
  auto fieldPredicted = [&](int dx, int dy) { return core.fieldPredictionMap.at(column + dx, row + dy) == 1; };
  const bool current = fieldPredicted(0, 0), left = fieldPredicted(-1, 0), above = fieldPredicted(0, -1),
             aboveRight = fieldPredicted(1, -1);
  const bool anyField = current || left || above || aboveRight;
  // The bottom-field array matters only for field 1 with field prediction in the current
  // macroblock or a neighbour; otherwise the frame vectors serve both fields.
  MotionVector* vectors = field == 1 && anyField ? core.bottomFieldMotionVectors : core.motionVectors;
  return medianPrediction(core, column, row, block, [&](const Candidate& c) -> MotionVector {
    // Own candidates (dx and dy both 0) do not match here and are read directly from the array
    // chosen above.
    const bool neighbourField = (c.dx == -1 && c.dy == 0 && left) || (c.dx == 0 && c.dy == -1 && above) ||
                                (c.dx == 1 && c.dy == -1 && aboveRight);
    if (anyField && neighbourField) {
      return fieldAverage(vectorAt(core, core.motionVectors, column + c.dx, row + c.dy, c.entry),
                          vectorAt(core, core.bottomFieldMotionVectors, column + c.dx, row + c.dy, c.entry));
    }
    return vectorAt(core, vectors, column + c.dx, row + c.dy, c.entry);
  });
}

int decodeMotionVector(BitReader& reader, DecoderCore& core, int column, int row, int block) {
  const int fcode = core.vopFcodeForward;
  int dx = 0, dy = 0;
  if (!decodeVectorDifference(reader, fcode, dx, dy)) return 0;
  // A single vector for the macroblock is predicted as block 0 and then stored in all four block
  // entries.
  const int predictorBlock = block < 0 ? 0 : block;
  const MotionVector prediction = core.vol.interlaced
                                      ? predictMotionVectorInterlaced(core, column + 1, row + 1, predictorBlock, 0)
                                      : predictMotionVector(core, column, row, predictorBlock);
  const int x = wrapVectorComponent(prediction.x + dx, fcode);
  const int y = wrapVectorComponent(prediction.y + dy, fcode);
  if (!insideFcodeRange(x, y, fcode)) return 0;
  const MotionVector v{cut16(x), cut16(y)};
  if (block < 0) {
    storeBlockVectors(core, core.motionVectors, column, row, v);
  } else {
    vectorAt(core, core.motionVectors, column, row, block) = v;
    // Keeps the bottom-field array in step, as later interlaced predictions may read this block
    // there.
    if (core.vol.interlaced) vectorAt(core, core.bottomFieldMotionVectors, column, row, block) = v;
  }
  return 1;
}

// Predicts as block 0, whose candidates all lie in other macroblocks, so storing the top vector
// first does not disturb the bottom one. The macroblock's fieldPredictionMap entry must be set
// before the call.
int decodeFieldMotionVector(BitReader& reader, DecoderCore& core, int column, int row, int field) {
  const int fcode = core.vopFcodeForward;
  int dx = 0, dy = 0;
  if (!decodeVectorDifference(reader, fcode, dx, dy)) return 0;
  const MotionVector prediction = predictMotionVectorInterlaced(core, column + 1, row + 1, 0, field);
  const bool fieldPredicted = core.fieldPredictionMap.at(column, row) == 1;
  const int x = wrapVectorComponent(prediction.x + dx, fcode);
  // Field vectors are coded at half the vertical scale: a predictor y of 7 and a dy of 2 give 2 *
  // (3 + 2) = 10. The division truncates towards zero, so -7 / 2 is -3.
  const int y = fieldPredicted ? wrapVectorComponent(2 * (prediction.y / 2 + dy), fcode)
                               : wrapVectorComponent(prediction.y + dy, fcode);
  if (!insideFcodeRange(x, y, fcode)) return 0;
  const MotionVector v{cut16(x), cut16(y)};
  storeBlockVectors(core, field == 1 ? core.bottomFieldMotionVectors : core.motionVectors, column, row, v);
  // A frame vector counts for both fields, so the bottom array gets a copy for later predictions
  // of field 1.
  if (!fieldPredicted) storeBlockVectors(core, core.bottomFieldMotionVectors, column, row, v);
  return 1;
}

}  // namespace nubra::recon
