#include "decoder/recon/block.h"

#include <cstdlib>

#include "decoder/recon/dequant.h"
#include "decoder/tables/mpeg4_tables.h"

namespace nubra::recon {

namespace {

using bitstream::BitReader;

std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The predictor planes of a block's component and the block's position in them.
struct BlockPlace {
  MacroblockMap<std::int32_t>* dc;
  std::int32_t* leftStore;
  std::int32_t* topStore;
  int bx, by;

  std::int32_t& dcAt(int x, int y) const { return dc->at(x, y); }
  std::int32_t* left(int x, int y) const { return leftStore + index(x, y) * 7; }
  std::int32_t* top(int x, int y) const { return topStore + index(x, y) * 7; }
  std::ptrdiff_t index(int x, int y) const { return static_cast<std::ptrdiff_t>(y + 1) * dc->stride + x + 1; }
};

BlockPlace placeOf(DecoderCore& core, int b) {
  if (b < 4) {
    return {&core.lumaDcPlane, core.lumaAcLeftStore, core.lumaAcTopStore, 2 * core.mbX + (b & 1),
            2 * core.mbY + (b >> 1)};
  }
  const int k = b - 4;
  return {&core.chromaDcPlanes[k], core.chromaAcLeftStores[k], core.chromaAcTopStores[k], core.mbX, core.mbY};
}

bool isIntraType(std::int32_t mbType) { return mbType == 3 || mbType == 4; }

const tables::Scan& intraScan(const DecoderCore& core) {
  const auto& scans = tables::scans();
  if (core.vol.interlaced && core.alternateVerticalScan) return scans.alternateVertical;
  if (core.acPredFlag) return core.predictionDirection == 1 ? scans.alternateHorizontal : scans.alternateVertical;
  return scans.zigzag;
}

const tables::Scan& interScan(const DecoderCore& core) {
  const auto& scans = tables::scans();
  return core.vol.interlaced && core.alternateVerticalScan ? scans.alternateVertical : scans.zigzag;
}

// Adds P scaled by s (rounded away from zero by half, truncating) to the DC, dequantises it and stores it.
void applyDcPrediction(DecoderCore& core, const BlockPlace& place, std::int16_t* block) {
  const std::int32_t p =
      core.predictionDirection == 1 ? place.dcAt(place.bx, place.by - 1) : place.dcAt(place.bx - 1, place.by);
  const std::int32_t s = core.blockDcScaler;
  const std::int64_t prediction = p > 0 ? (std::int64_t{p} + s / 2) / s : (std::int64_t{p} - s / 2) / s;
  const std::int16_t dc = cut16(s * (block[0] + prediction));
  block[0] = dc;
  place.dcAt(place.bx, place.by) = dc;
}

void addPrediction(std::int16_t* block, int blockIndexStep, const std::int32_t* store, int qpNeighbour, int qpCurrent,
                   bool scaled) {
  for (int k = 0; k < 7; ++k) {
    std::int64_t v = store[k];
    if (scaled && v != 0) {
      const std::int64_t product = v * qpNeighbour;
      v = product > 0 ? (product + qpCurrent / 2) / qpCurrent : (product - qpCurrent / 2) / qpCurrent;
    }
    std::int16_t& coefficient = block[(k + 1) * blockIndexStep];
    coefficient = cut16(coefficient + v);
  }
}

constexpr std::int8_t kBlack[32] = {0,  0,  0, 0, 0,  2,   4,  -2, 0, 8, -2, 5,   -8, -2, 4, 10,
                                    -8, -3, 2, 7, 12, -12, -8, -4, 0, 8, 0,  -14, -8, -2, 4, 10};
constexpr std::int8_t kWhite[32] = {0,  0,  0,  0,  0,  0, 4,  -4, 8, 7,   -8, 1,   0, 10, -10, 6,
                                    -8, -5, -8, 10, -4, 5, 10, 11, 8, -10, -8, -18, 0, 10, 12,  6};

int clampQuantiser(int q) { return q < 1 ? 1 : (q > 31 ? 31 : q); }

// The coefficient events of a block from scan index `first` on, each placed at its scan position as
// place(level, position): false for an invalid code or an index past 63. The decoder and the placement are
// template arguments so that the ordinary codes and the common dequantisers run without a call per coefficient.
template <typename Decode, typename Place>
bool placeCoefficients(BitReader& reader, const tables::Scan& scan, std::int16_t* block, int first, Decode decode,
                       Place place) {
  CoefficientEvent event;
  do {
    decode(event, reader);
    if (event.run < 0) return false;
    const int index = first + event.run;
    if (index > 63) return false;
    const int position = scan[static_cast<std::size_t>(index)];
    block[position] = place(event.level, position);
    first = index + 1;
  } while (event.last != 1);
  return true;
}

// Intra levels are stored as they are; dequantisation follows over the whole block.
template <typename Decode>
bool placeIntraCoefficients(BitReader& reader, const tables::Scan& scan, std::int16_t* block, int first,
                            Decode decode) {
  return placeCoefficients(reader, scan, block, first, decode,
                           [](int level, int) { return static_cast<std::int16_t>(level); });
}

}  // namespace

CoefficientDecoder intraCoefficientDecoder(const DecoderCore& core) {
  if (core.vol.reversibleVlc && core.vopCodingType != 2) return decodeCoefRvlcIntra;
  return core.shortVideoHeader ? decodeCoefShortHeader : decodeCoefIntra;
}

CoefficientDecoder interCoefficientDecoder(const DecoderCore& core) {
  if (core.vol.reversibleVlc && core.vopCodingType != 2) return decodeCoefRvlcInter;
  return core.shortVideoHeader ? decodeCoefShortHeader : decodeCoefInter;
}

void selectPredictionDirection(DecoderCore& core, int blockIndex) {
  const BlockPlace place = placeOf(core, blockIndex);
  const std::int64_t a = place.dcAt(place.bx - 1, place.by);
  const std::int64_t b = place.dcAt(place.bx - 1, place.by - 1);
  const std::int64_t c = place.dcAt(place.bx, place.by - 1);
  core.predictionDirection = std::llabs(b - a) < std::llabs(b - c) ? 1 : 0;
}

void predictDc(DecoderCore& core, int blockIndex, std::int16_t* block) {
  selectPredictionDirection(core, blockIndex);
  applyDcPrediction(core, placeOf(core, blockIndex), block);
}

void predictDcInDirection(DecoderCore& core, int blockIndex, std::int16_t* block) {
  applyDcPrediction(core, placeOf(core, blockIndex), block);
}

void predictAc(DecoderCore& core, int blockIndex, std::int16_t* block) {
  if (!core.acPredFlag) return;
  const BlockPlace place = placeOf(core, blockIndex);
  if (core.predictionDirection == 1) {
    addPrediction(block, 1, place.top(place.bx, place.by - 1), 0, 1, false);
  } else {
    addPrediction(block, 8, place.left(place.bx - 1, place.by), 0, 1, false);
  }
}

int predictAcScaled(DecoderCore& core, int blockIndex, std::int16_t* block) {
  if (!core.acPredFlag || blockIndex == 3) return 0;
  const bool vertical = core.predictionDirection == 1;
  if (vertical ? core.mbY == 0 : core.mbX == 0) return 0;
  const bool neighbourOutside = vertical ? (blockIndex == 0 || blockIndex == 1 || blockIndex >= 4)
                                         : (blockIndex == 0 || blockIndex == 2 || blockIndex >= 4);
  if (!neighbourOutside) return 0;
  const int nx = vertical ? core.mbX : core.mbX - 1;
  const int ny = vertical ? core.mbY - 1 : core.mbY;
  const int qpNeighbour = core.quantiserMap.at(nx, ny);
  if (qpNeighbour == core.quantiser) return 0;
  if (core.vol.dataPartitioned && !isIntraType(core.mbTypeMap.at(nx, ny))) return 0;
  const BlockPlace place = placeOf(core, blockIndex);
  const int qpCurrent = clampQuantiser(core.quantiser);
  if (vertical) {
    addPrediction(block, 1, place.top(place.bx, place.by - 1), qpNeighbour, qpCurrent, true);
  } else {
    addPrediction(block, 8, place.left(place.bx - 1, place.by), qpNeighbour, qpCurrent, true);
  }
  return 1;
}

void storeAcPredictors(DecoderCore& core, int blockIndex, const std::int16_t* block) {
  const BlockPlace place = placeOf(core, blockIndex);
  std::int32_t* top = place.top(place.bx, place.by);
  std::int32_t* left = place.left(place.bx, place.by);
  for (int k = 0; k < 7; ++k) {
    top[k] = block[k + 1];
    left[k] = block[8 * (k + 1)];
  }
}

void storeEmptyAcPredictors(DecoderCore& core, int blockIndex) {
  const BlockPlace place = placeOf(core, blockIndex);
  std::int32_t* top = place.top(place.bx, place.by);
  std::int32_t* left = place.left(place.bx, place.by);
  for (int k = 0; k < 7; ++k) top[k] = left[k] = 0;
}

void resetPredictors(DecoderCore& core) {
  const int x = core.mbX, y = core.mbY;
  auto resetChroma = [&](int mx, int my, bool left, bool top) {
    for (int k = 0; k < 2; ++k) {
      core.chromaDcPlanes[k].at(mx, my) = 1024;
      const std::ptrdiff_t i = (static_cast<std::ptrdiff_t>(my + 1) * core.chromaDcPlanes[k].stride + mx + 1) * 7;
      for (int c = 0; c < 7; ++c) {
        if (left) core.chromaAcLeftStores[k][i + c] = 0;
        if (top) core.chromaAcTopStores[k][i + c] = 0;
      }
    }
  };
  auto resetLuma = [&](int bx, int by, bool left, bool top) {
    core.lumaDcPlane.at(bx, by) = 1024;
    const std::ptrdiff_t i = (static_cast<std::ptrdiff_t>(by + 1) * core.lumaDcPlane.stride + bx + 1) * 7;
    for (int c = 0; c < 7; ++c) {
      if (left) core.lumaAcLeftStore[i + c] = 0;
      if (top) core.lumaAcTopStore[i + c] = 0;
    }
  };
  if (!isIntraType(core.mbTypeMap.at(x - 1, y - 1))) {  // above-left: its block 3 and chroma DC
    resetLuma(2 * x - 1, 2 * y - 1, false, false);
    resetChroma(x - 1, y - 1, false, false);
  }
  if (!isIntraType(core.mbTypeMap.at(x - 1, y))) {  // left: blocks 1 and 3, chroma; left-column stores
    resetLuma(2 * x - 1, 2 * y, true, false);
    resetLuma(2 * x - 1, 2 * y + 1, true, false);
    resetChroma(x - 1, y, true, false);
  }
  if (!isIntraType(core.mbTypeMap.at(x, y - 1))) {  // above: blocks 2 and 3, chroma; top-row stores
    resetLuma(2 * x, 2 * y - 1, false, true);
    resetLuma(2 * x + 1, 2 * y - 1, false, true);
    resetChroma(x, y - 1, false, true);
  }
}

void snapFlatDc(std::int16_t* block, int quantiser) {
  const int q = clampQuantiser(quantiser);
  const int b = kBlack[q], w = kWhite[q];
  if (block[0] == 128 + b) {
    if (b < -3) block[0] = 125;
    if (b > 3) block[0] = 131;
  }
  if (block[0] == 1880 + w && w > 3) block[0] = 1883;
}

int blockIntra(const PicturePlanes& picture, BitReader& reader, DecoderCore& core, std::int16_t* block, int blockIndex,
               int coded) {
  const bool shortHeader = core.shortVideoHeader != 0;
  const bool dcSeparate = shortHeader || core.useIntraDcVlc;
  if (!shortHeader) core.blockDcScaler = dcScaler(core.quantiser, blockIndex);

  // Without coded coefficients or AC prediction, H.263 quantisation leaves the block empty but for its DC (MPEG
  // quantisation's mismatch control would set the last coefficient): only its first coefficient is written and
  // read, so the rest is neither cleared nor read, and the transform takes the DC as a value.
  const bool dcOnly =
      !coded && !core.acPredFlag && !core.vol.dataPartitioned && (shortHeader || core.vol.quantType == 0);
  bool predictDirectionOnly = false;
  if (!core.vol.dataPartitioned) {
    if (dcOnly) {
      block[0] = 0;
    } else {
      core.kernels->block.clearBlock(block);
    }
    if (shortHeader) {
      const std::uint32_t intraDc = bitstream::readBits(reader, 8);
      if (intraDc == 128) return 0;
      block[0] = static_cast<std::int16_t>((intraDc == 255 ? 128 : intraDc) * 8);
    } else if (core.useIntraDcVlc) {
      const int size = blockIndex < 4 ? decodeDcSizeLuma(reader) : decodeDcSizeChroma(reader);
      block[0] = static_cast<std::int16_t>(size != 0 ? readDcDifferential(reader, size) : 0);
    }
  }
  if (!shortHeader) {
    if (core.useIntraDcVlc) {
      predictDc(core, blockIndex, block);
    } else {
      selectPredictionDirection(core, blockIndex);
      predictDirectionOnly = true;
    }
  }

  if (coded) {
    const tables::Scan& scan = intraScan(core);
    const CoefficientDecoder decode = intraCoefficientDecoder(core);
    const int first = dcSeparate ? 1 : 0;
    bool read;
    if (decode == decodeCoefIntra) {
      const tables::CoefficientTable& table = tables::intraCoefficients();
      read = placeIntraCoefficients(reader, scan, block, first, [&table](CoefficientEvent& event, BitReader& r) {
        decodeMpeg4Coefficient(table, event, r);
      });
    } else {
      read = placeIntraCoefficients(reader, scan, block, first, decode);
    }
    if (!read) return 0;
  }

  if (predictDirectionOnly) predictDcInDirection(core, blockIndex, block);
  if (blockIndex < 4 && !coded) snapFlatDc(block, core.quantiser);
  if (!shortHeader) {
    core.scaledAcPredictionUsed = predictAcScaled(core, blockIndex, block);
    if (!core.scaledAcPredictionUsed) predictAc(core, blockIndex, block);
    if (dcOnly) {
      storeEmptyAcPredictors(core, blockIndex);
    } else {
      storeAcPredictors(core, blockIndex, block);
    }
  }

  const int quantiser = clampQuantiser(core.quantiser);
  if (shortHeader || core.vol.quantType == 0) {
    if (coded || core.acPredFlag) core.kernels->block.dequantH263(block, quantiser, 1);
  } else {
    core.kernels->block.dequantMpegIntra(core.vol.intraQuantMatrix, block, quantiser);
  }

  std::uint8_t* dst;
  int stride;
  if (blockIndex >= 4) {
    stride = core.chromaStride;
    dst = (blockIndex == 4 ? picture.u : picture.v) + 8 * core.mbY * stride + 8 * core.mbX;
  } else if (core.vol.interlaced && core.dctType == 1) {
    stride = 2 * core.lumaStride;
    dst = picture.y + (16 * core.mbY + (blockIndex >> 1)) * core.lumaStride + 16 * core.mbX + 8 * (blockIndex & 1);
  } else {
    stride = core.lumaStride;
    dst = picture.y + (16 * core.mbY + 8 * (blockIndex >> 1)) * stride + 16 * core.mbX + 8 * (blockIndex & 1);
  }
  if (dcOnly) {
    core.kernels->block.idctPutDc(block[0], dst, stride);
  } else {
    core.kernels->block.idctPut(block, dst, stride);
  }
  return 1;
}

namespace {

template <typename Decode>
bool readInterCoefficients(BitReader& reader, const DecoderCore& core, std::int16_t* block, Decode decode) {
  const int quantiser = clampQuantiser(core.quantiser);
  const tables::Scan& scan = interScan(core);
  if (core.shortVideoHeader || core.vol.quantType == 0) {
    return placeCoefficients(reader, scan, block, 0, decode,
                             [quantiser](int level, int) { return dequantH263Level(level, quantiser); });
  }
  MpegInterDequantiser mpegDequantiser(core.vol.nonintraQuantMatrix, quantiser);
  if (!placeCoefficients(reader, scan, block, 0, decode, [&mpegDequantiser](int level, int position) {
        return mpegDequantiser.place(level, position);
      })) {
    return false;
  }
  mpegDequantiser.finish(block);
  return true;
}

}  // namespace

int blockInter(BitReader& reader, DecoderCore& core, std::int16_t* block, int /*blockIndex*/, int coded) {
  core.kernels->block.clearBlock(block);
  if (!coded) return 1;
  const CoefficientDecoder decode = interCoefficientDecoder(core);
  bool read;
  if (decode == decodeCoefInter) {
    const tables::CoefficientTable& table = tables::interCoefficients();
    read = readInterCoefficients(reader, core, block, [&table](CoefficientEvent& event, BitReader& r) {
      decodeMpeg4Coefficient(table, event, r);
    });
  } else {
    read = readInterCoefficients(reader, core, block, decode);
  }
  if (!read) return 0;
  core.kernels->block.idctExact(block);
  return 1;
}

}  // namespace nubra::recon
