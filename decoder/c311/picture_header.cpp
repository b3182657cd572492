/*
 * Reads the header fields in stream order and stores them in the state, with pointers to the
 * chosen code trees, for the macroblock loop that follows. The order of the reads is the bitstream
 * format, so they cannot be rearranged.
 */
#include <algorithm>

#include "decoder/c311/picture.h"

namespace nubra::c311 {

namespace {

// A table-set selector: 0, 10 or 11 for set 0, 1 or 2.
int readSetSelector(StreamBits& bits) {
  if (bits.read(1) == 0) return 0;
  return 1 + static_cast<int>(bits.read(1));
}

}  // namespace

int parsePictureHeader(PictureState& state, StreamBits& bits) {
  const auto codingType = static_cast<int32_t>(bits.read(2));
  // Tested before anything is stored, which keeps the state intact on a rejected header.
  if (codingType > 1) return 2;
  state.codingType = codingType;
  // A quantiser of 0 has no DC scaler and would divide by zero; the smallest valid quantiser stands in.
  state.quantiser = std::max(1, static_cast<int32_t>(bits.read(5)));
  if (codingType == 0) {
    state.roundingType = 1;
    state.sliceCode = static_cast<int32_t>(bits.read(5));
    const int chromaSet = readSetSelector(bits);
    const int lumaSet = readSetSelector(bits);
    const int dcSet = static_cast<int>(bits.read(1));
    state.chromaIntraCoef = &kInterCoefTrees[chromaSet];
    state.lumaIntraCoef = &kLumaIntraCoefTrees[lumaSet];
    state.lumaDc = &kLumaDcTrees[dcSet];
    state.chromaDc = &kChromaDcTrees[dcSet];
    // An I-picture selects no inter or vector tree; an earlier choice is kept and set 0 fills a
    // null pointer.
    if (state.interCoef == nullptr) state.interCoef = &kInterCoefTrees[0];
    if (state.vectorTree == nullptr) state.vectorTree = &kVectorTrees[0];
    return 0;
  }
  // The I-picture left 1 here, so with the toggle set the following P-pictures get 0, 1, 0 and so
  // on.
  state.roundingType = state.roundingToggle ? 1 - state.roundingType : 0;
  state.skipEnabled = static_cast<int32_t>(bits.read(1));
  // One selector serves all three coefficient trees here, whereas an I-picture picks chrominance
  // and luminance separately.
  const int set = readSetSelector(bits);
  state.interCoef = &kInterCoefTrees[set];
  state.lumaIntraCoef = &kLumaIntraCoefTrees[set];
  state.chromaIntraCoef = &kInterCoefTrees[set];
  const int dcSet = static_cast<int>(bits.read(1));
  state.lumaDc = &kLumaDcTrees[dcSet];
  state.chromaDc = &kChromaDcTrees[dcSet];
  state.vectorTree = &kVectorTrees[bits.read(1)];
  return 0;
}

}  // namespace nubra::c311
