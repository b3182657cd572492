/*
 * Turns the coded coefficients of one 8x8 block into samples or a residual. An intra block runs in
 * a fixed order: DC prediction picks a direction, the direction picks the scan and the AC
 * neighbour, and only then are levels dequantised and transformed into the picture. Blocks
 * communicate through the prediction planes in the picture state, which hold quantised values, so
 * blocks 0 to 3 must be decoded in ascending order. The reset functions have to run before the
 * blocks that would read the entries they overwrite. Inter blocks use no prediction and leave
 * their result in the block buffer.
 */
#include "decoder/c311/blocks.h"

#include <cstdio>
#include <cstdlib>

#include "decoder/c311/vlc.h"
#include "decoder/recon/dequant.h"
#include "decoder/tables/mpeg4_tables.h"

namespace nubra::c311 {

namespace {

// The prediction plane of a block and the block's position in it.
struct BlockPlace {
  PredictionPlane* plane;
  int bx, by;
  bool luminance;
};

// Bit 0 of a luminance index is the column and bit 1 the row: block 2 of macroblock (3, 2) sits at
// bx 6, by 5.
BlockPlace placeOf(PictureState& state, int blockIndex) {
  if (blockIndex < 4) return {&state.luma, 2 * state.mbX + (blockIndex & 1), 2 * state.mbY + (blockIndex >> 1), true};
  return {&state.chroma[blockIndex - 4], state.mbX, state.mbY, false};
}

int32_t dcAt(const PredictionPlane& plane, int bx, int by) {
  // The planes keep quantised DC values; only their low 16 bits count.
  return static_cast<int16_t>(plane.dc[static_cast<std::size_t>(plane.index(bx, by))]);
}

// Seven values per block: the first row without its DC here, the first column in acLeftAt.
// Neighbour lookups pass -1 at the picture edge, so the plane's index must accept it.
int32_t* acTopAt(PredictionPlane& plane, int bx, int by) {
  return &plane.acTop[static_cast<std::size_t>(plane.index(bx, by)) * 7];
}
int32_t* acLeftAt(PredictionPlane& plane, int bx, int by) {
  return &plane.acLeft[static_cast<std::size_t>(plane.index(bx, by)) * 7];
}

// DC is overwritten whatever the flags say; they only choose which AC edge is zeroed.
void resetBlock(PredictionPlane& plane, int bx, int by, int32_t dc, bool left, bool top) {
  plane.dc[static_cast<std::size_t>(plane.index(bx, by))] = dc;
  for (int i = 0; i < 7; ++i) {
    if (left) acLeftAt(plane, bx, by)[i] = 0;
    if (top) acTopAt(plane, bx, by)[i] = 0;
  }
}

// Relies on the direction predictDc311 has just set for this same block. Neighbour levels are
// added as they are, with no rescaling for a different quantiser.
void predictAc(PictureState& state, const BlockPlace& place, int16_t* block) {
  if (state.predictionDirection == 1) {
    const int32_t* above = acTopAt(*place.plane, place.bx, place.by - 1);
    for (int i = 0; i < 7; ++i) block[1 + i] = static_cast<int16_t>(block[1 + i] + above[i]);
  } else {
    const int32_t* left = acLeftAt(*place.plane, place.bx - 1, place.by);
    for (int i = 0; i < 7; ++i) block[8 * (i + 1)] = static_cast<int16_t>(block[8 * (i + 1)] + left[i]);
  }
}

void storeAcPredictors(const BlockPlace& place, const int16_t* block) {
  int32_t* top = acTopAt(*place.plane, place.bx, place.by);
  int32_t* left = acLeftAt(*place.plane, place.bx, place.by);
  for (int i = 0; i < 7; ++i) {
    top[i] = block[1 + i];
    left[i] = block[8 * (i + 1)];
  }
}

}  // namespace

void predictDc311(PictureState& state, int blockIndex, int16_t* block) {
  const BlockPlace place = placeOf(state, blockIndex);
  const int32_t a = dcAt(*place.plane, place.bx - 1, place.by);
  const int32_t b = dcAt(*place.plane, place.bx - 1, place.by - 1);
  const int32_t c = dcAt(*place.plane, place.bx, place.by - 1);
  int32_t predictor = 0;
  // A small step from above-left to above selects the left neighbour; ties go to above. With a =
  // 10, b = 12, c = 20 the test is 8 < 2, so the predictor is 20.
  if (std::abs(b - c) < std::abs(b - a)) {
    state.predictionDirection = 0;
    predictor = a;
  } else {
    state.predictionDirection = 1;
    predictor = c;
  }
  // Continuing with a difference of 3 and a scaler of 8, the plane keeps 23 while block[0] becomes
  // 184. Later blocks need the unscaled 23.
  const int32_t sum = block[0] + predictor;
  place.plane->dc[static_cast<std::size_t>(place.plane->index(place.bx, place.by))] = static_cast<int16_t>(sum);
  block[0] = static_cast<int16_t>(state.blockDcScaler * sum);
}

void resetPredictors311(PictureState& state) {
  const int x = state.mbX, y = state.mbY;
  const int32_t lumaReset = dcResetValue(state.quantiser, true);
  const int32_t chromaReset = dcResetValue(state.quantiser, false);
  const auto isIntra = [&](int mx, int my) {
    return state.mbTypeMap[static_cast<std::size_t>(state.mapIndex(mx, my))] == kMbIntra;
  };
  // The diagonal neighbour is consulted for DC alone, so its AC values can stay.
  if (!isIntra(x - 1, y - 1)) {
    resetBlock(state.luma, 2 * x - 1, 2 * y - 1, lumaReset, false, false);
    for (auto& plane : state.chroma) resetBlock(plane, x - 1, y - 1, chromaReset, false, false);
  }
  // Luminance blocks 1 and 3 of the left macroblock border this one, and only their first columns
  // can be read from here.
  if (!isIntra(x - 1, y)) {
    resetBlock(state.luma, 2 * x - 1, 2 * y, lumaReset, true, false);
    resetBlock(state.luma, 2 * x - 1, 2 * y + 1, lumaReset, true, false);
    for (auto& plane : state.chroma) resetBlock(plane, x - 1, y, chromaReset, true, false);
  }
  if (!isIntra(x, y - 1)) {
    resetBlock(state.luma, 2 * x, 2 * y - 1, lumaReset, false, true);
    resetBlock(state.luma, 2 * x + 1, 2 * y - 1, lumaReset, false, true);
    for (auto& plane : state.chroma) resetBlock(plane, x, y - 1, chromaReset, false, true);
  }
}

// Covers the full width because later macroblocks of the row read these entries too, also as
// above-left neighbours. The reset values depend on the quantiser, which must already be set.
void resetPredictorRowAbove(PictureState& state) {
  const int32_t lumaReset = dcResetValue(state.quantiser, true);
  const int32_t chromaReset = dcResetValue(state.quantiser, false);
  for (int bx = 0; bx < 2 * state.mbWidth; ++bx) resetBlock(state.luma, bx, 2 * state.mbY - 1, lumaReset, false, true);
  for (auto& plane : state.chroma)
    for (int bx = 0; bx < state.mbWidth; ++bx) resetBlock(plane, bx, state.mbY - 1, chromaReset, false, true);
}

void blockIntra311(PictureState& state, StreamBits& bits, const PlaneSet& picture, const dsp::BlockKernels& kernels,
                   int16_t* block, int blockIndex, bool coded) {
  const bool luminance = blockIndex < 4;
  kernels.clearBlock(block);
  // predictDc311 multiplies by this scaler, so it must be set first.
  state.blockDcScaler = dcScalerOf(state.quantiser, luminance);
  block[0] = static_cast<int16_t>(decodeDc(luminance ? *state.lumaDc : *state.chromaDc, bits));
  predictDc311(state, blockIndex, block);

  if (coded) {
    const auto& scans = tables::scans();
    // Without AC prediction the direction is ignored here, though it was still computed for the
    // DC.
    const tables::Scan& scan = !state.acPredFlag                ? scans.zigzag
                               : state.predictionDirection == 1 ? scans.alternateHorizontal
                                                                : scans.alternateVertical;
    const CoefTree& tree = luminance ? *state.lumaIntraCoef : *state.chromaIntraCoef;
    // Position 0 belongs to the DC, so an event with run 0 lands on position 1.
    int index = 0;
    for (;;) {
      // Intra blocks add RMAX to the run of a run escape without the + 1 of inter blocks.
      const CoefficientEvent event = decodeCoefficient(tree, bits, 0);
      index += 1 + event.run;
      if (index > 63) {
        std::printf("Warning: blockIntra_311: event index = %d\n", index);
        break;
      }
      block[scan[static_cast<std::size_t>(index)]] = static_cast<int16_t>(event.level);
      if (event.last) break;
    }
  }

  const BlockPlace place = placeOf(state, blockIndex);
  // Prediction must precede storing, so that neighbours inherit the completed levels, and storing
  // must precede dequantisation, which would change them. An uncoded block takes part as well:
  // prediction may give it AC levels, and its edges are stored for later blocks even when the flag
  // is off.
  if (state.acPredFlag) predictAc(state, place, block);
  storeAcPredictors(place, block);
  recon::dequantH263(block, state.quantiser, 1);

  uint8_t* destination = nullptr;
  int stride = 0;
  if (luminance) {
    stride = picture.lumaStride;
    destination = picture.y + (16 * state.mbY + 8 * (blockIndex >> 1)) * stride + 16 * state.mbX + 8 * (blockIndex & 1);
  } else {
    stride = picture.chromaStride;
    destination = (blockIndex == 4 ? picture.u : picture.v) + 8 * state.mbY * stride + 8 * state.mbX;
  }
  kernels.idctPut(block, destination, stride);
}

void blockInter311(PictureState& state, StreamBits& bits, const dsp::BlockKernels& kernels, int16_t* block) {
  kernels.clearBlock(block);
  const tables::Scan& zigzag = tables::scans().zigzag;
  // Starts one lower than in intra blocks, since the first event may fill position 0.
  int index = -1;
  for (;;) {
    const CoefficientEvent event = decodeCoefficient(*state.interCoef, bits, 1);
    index += 1 + event.run;
    // Ends the block silently; coefficients already placed still go through the transform.
    if (index > 63) break;
    // The separable transform takes its input transposed: zigzag position 8r + c goes to 8c + r.
    const int position = zigzag[static_cast<std::size_t>(index)];
    // Levels are dequantised as they are placed, as no later block predicts from them. Position 10
    // (row 1, column 2) is written to 17.
    block[(position & 7) * 8 + (position >> 3)] = recon::dequantH263Level(event.level, state.quantiser);
    if (event.last) break;
  }
  kernels.idctSeparable(block);
}

}  // namespace nubra::c311
