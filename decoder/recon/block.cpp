#include "decoder/recon/block.h"

#include <array>
#include <cstdlib>

#include "decoder/recon/dequant.h"
#include "decoder/tables/mpeg4_tables.h"

namespace nubra::recon {

namespace {

using bitstream::BitReader;

std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// The predictor records around one block: its own and those of the blocks left of it, above it and above-left.
struct Neighbourhood {
  BlockPredictors* self;
  const BlockPredictors* left;
  const BlockPredictors* above;
  const BlockPredictors* aboveLeft;
};

Neighbourhood neighbourhoodOf(DecoderCore& core, int b) {
  MacroblockMap<BlockPredictors>& plane = b < 4 ? core.lumaPredictors : core.chromaPredictors[b - 4];
  BlockPredictors* self =
      b < 4 ? &plane.at(2 * core.mbX + (b & 1), 2 * core.mbY + (b >> 1)) : &plane.at(core.mbX, core.mbY);
  return {self, self - 1, self - plane.stride, self - plane.stride - 1};
}

bool isIntraType(std::int32_t mbType) { return mbType == 3 || mbType == 4; }

const tables::Scans& scanTables() {
  static const tables::Scans& scans = tables::scans();
  return scans;
}

const tables::Scan& intraScan(const DecoderCore& core) {
  const auto& scans = scanTables();
  if (core.vol.interlaced && core.alternateVerticalScan) return scans.alternateVertical;
  if (core.acPredFlag) return core.predictionDirection == 1 ? scans.alternateHorizontal : scans.alternateVertical;
  return scans.zigzag;
}

const tables::Scan& interScan(const DecoderCore& core) {
  const auto& scans = scanTables();
  return core.vol.interlaced && core.alternateVerticalScan ? scans.alternateVertical : scans.zigzag;
}

// 1 (from the block above) when |B - A| < |B - C|, else 0 (from the left).
int directionOf(const Neighbourhood& n) {
  const int a = n.left->dc, b = n.aboveLeft->dc, c = n.above->dc;
  return std::abs(b - a) < std::abs(b - c) ? 1 : 0;
}

// DC scalers are 1..255 (the scaler tables hold bytes). For each, 2^32 / s rounded up (above 2^32 for s = 1): the
// magnitude m of a 16-bit predictor plus half a scaler (below 2^17) is then divided by s exactly as
// (m * reciprocal) >> 32, since the reciprocal's excess over 2^32 / s, at most 1, moves the product by less than
// 2^17 and m / s is at least 1/s short of the next integer. A division takes some tens of cycles, and nearly every
// intra block makes one.
constexpr std::array<std::uint64_t, 256> kDcScalerReciprocals = [] {
  std::array<std::uint64_t, 256> r{};
  for (std::uint64_t s = 1; s < r.size(); ++s) r[s] = (std::uint64_t{1} << 32) / s + 1;
  return r;
}();

// (p + s/2) / s for p > 0, else (p - s/2) / s, both truncating toward zero: P rounded by the DC scaler s.
inline int scaledDcPredictor(int p, int s) {
  const std::uint64_t magnitude = static_cast<std::uint64_t>(std::abs(p) + s / 2);
  const int quotient = static_cast<int>((magnitude * kDcScalerReciprocals[static_cast<std::size_t>(s)]) >> 32);
  return p < 0 ? -quotient : quotient;
}

// Adds P scaled by s (rounded away from zero by half, truncating) to the DC, dequantises it and stores it.
void applyDcPrediction(DecoderCore& core, const Neighbourhood& n, std::int16_t* block) {
  const int p = core.predictionDirection == 1 ? n.above->dc : n.left->dc;
  const int s = core.blockDcScaler;
  const int prediction = scaledDcPredictor(p, s);
  const std::int16_t dc = cut16(std::int64_t{s} * (block[0] + prediction));
  block[0] = dc;
  n.self->dc = dc;
}

// The neighbour's first row (vertical) or column (horizontal), scaled from the neighbour's quantiser to the
// current one when `scaled`, added to the block's.
void addPrediction(std::int16_t* block, bool vertical, const Neighbourhood& n, int qpNeighbour, int qpCurrent,
                   bool scaled) {
  const std::int16_t* store = vertical ? n.above->top : n.left->left;
  const int step = vertical ? 1 : 8;
  for (int k = 0; k < 7; ++k) {
    int v = store[k];
    if (scaled && v != 0) {
      const int product = v * qpNeighbour;
      v = product > 0 ? (product + qpCurrent / 2) / qpCurrent : (product - qpCurrent / 2) / qpCurrent;
    }
    std::int16_t& coefficient = block[(k + 1) * step];
    coefficient = cut16(coefficient + v);
  }
}

void storePredictors(BlockPredictors* self, const std::int16_t* block) {
  for (int k = 0; k < 7; ++k) {
    self->top[k] = block[k + 1];
    self->left[k] = block[8 * (k + 1)];
  }
}

void storeEmptyPredictors(BlockPredictors* self) {
  for (int k = 0; k < 7; ++k) self->top[k] = self->left[k] = 0;
}

constexpr std::int8_t kBlack[32] = {0,  0,  0, 0, 0,  2,   4,  -2, 0, 8, -2, 5,   -8, -2, 4, 10,
                                    -8, -3, 2, 7, 12, -12, -8, -4, 0, 8, 0,  -14, -8, -2, 4, 10};
constexpr std::int8_t kWhite[32] = {0,  0,  0,  0,  0,  0, 4,  -4, 8, 7,   -8, 1,   0, 10, -10, 6,
                                    -8, -5, -8, 10, -4, 5, 10, 11, 8, -10, -8, -18, 0, 10, 12,  6};

int clampQuantiser(int q) { return q < 1 ? 1 : (q > 31 ? 31 : q); }

// snapFlatDc for a quantiser already in 1..31.
inline void snapFlatDcInline(std::int16_t* block, int q) {
  const int b = kBlack[q], w = kWhite[q];
  if (block[0] == 128 + b) {
    if (b < -3) block[0] = 125;
    if (b > 3) block[0] = 131;
  }
  if (block[0] == 1880 + w && w > 3) block[0] = 1883;
}

// The coefficient events of a block from scan index `first` on, each placed at its scan position as
// place(level, position): false for an invalid code or an index past 63. The decoder and the placement are
// template arguments so that the common dequantisers run without a call per coefficient.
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

// The same for the ordinary MPEG-4 intra or inter codes of `table`, the codes of nearly every block: read through a
// bit window, each code one lookup on the next bits, its sign among them; the escapes on the window's next 32 bits.
template <typename Place>
bool placeMpeg4Coefficients(BitReader& reader, const tables::CoefficientTable& table, const tables::Scan& scan,
                            std::int16_t* block, int first, Place place) {
  constexpr int kLookBits = tables::CoefficientTable::kLookBits;
  namespace packed = tables::packed_code;
  bitstream::BitWindow bits(reader);
  int index = first;
  int last;
  do {
    const std::uint32_t ahead = bits.peek(kLookBits + 1);
    const std::uint16_t code = table.packed[ahead >> 1];
    int run, level = packed::level(code);
    if (level != 0) {
      const int length = packed::length(code);
      if ((ahead >> (kLookBits - length)) & 1) level = -level;
      bits.skip(length + 1);
      last = packed::last(code);
      run = packed::run(code);
    } else {
      const int length = packed::length(code);
      if (length == 0) {  // bits that start no code
        bits.writeBack(reader);
        return false;
      }
      bits.skip(length);
      CoefficientEvent event;
      bits.skip(decodeMpeg4EscapeBits(table, bits.peek(32), event));
      if (event.run < 0) {
        bits.writeBack(reader);
        return false;
      }
      last = event.last;
      run = event.run;
      level = event.level;
    }
    index += run;
    if (index > 63) {
      bits.writeBack(reader);
      return false;
    }
    const int position = scan[static_cast<std::size_t>(index)];
    block[position] = place(level, position);
    ++index;
  } while (last != 1);
  bits.writeBack(reader);
  return true;
}

// Where the coefficients of a block come from: a decoder of the picture (codes read one by one through the
// reader), or the table of the ordinary codes.
struct DecoderSource {
  CoefficientDecoder decode;
  template <typename Place>
  bool place(BitReader& reader, const tables::Scan& scan, std::int16_t* block, int first, Place place) const {
    return placeCoefficients(reader, scan, block, first, decode, place);
  }
};
struct TableSource {
  const tables::CoefficientTable& table;
  template <typename Place>
  bool place(BitReader& reader, const tables::Scan& scan, std::int16_t* block, int first, Place place) const {
    return placeMpeg4Coefficients(reader, table, scan, block, first, place);
  }
};

// Intra levels are stored as they are; dequantisation follows over the whole block.
template <typename Source>
bool placeIntraCoefficients(BitReader& reader, const tables::Scan& scan, std::int16_t* block, int first,
                            const Source& source) {
  return source.place(reader, scan, block, first, [](int level, int) { return static_cast<std::int16_t>(level); });
}

// Whether the picture's blocks take the ordinary intra and inter codes (decodeCoefIntra, decodeCoefInter): what
// intraCoefficientDecoder and interCoefficientDecoder choose otherwise.
bool usesOrdinaryCodes(const DecoderCore& core) {
  return !(core.vol.reversibleVlc && core.vopCodingType != 2) && !core.shortVideoHeader;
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
  core.predictionDirection = directionOf(neighbourhoodOf(core, blockIndex));
}

void predictDc(DecoderCore& core, int blockIndex, std::int16_t* block) {
  const Neighbourhood n = neighbourhoodOf(core, blockIndex);
  core.predictionDirection = directionOf(n);
  applyDcPrediction(core, n, block);
}

void predictDcInDirection(DecoderCore& core, int blockIndex, std::int16_t* block) {
  applyDcPrediction(core, neighbourhoodOf(core, blockIndex), block);
}

void predictAc(DecoderCore& core, int blockIndex, std::int16_t* block) {
  if (!core.acPredFlag) return;
  addPrediction(block, core.predictionDirection == 1, neighbourhoodOf(core, blockIndex), 0, 1, false);
}

namespace {

// Whether a block's AC prediction is scaled from the quantiser of the macroblock it reads from (set into
// *qpNeighbour): with ac_pred_flag, across the macroblock's edge (not at the picture's), from a quantiser other than
// the current one, and in data-partitioned VOPs from an intra macroblock.
bool scalesAcPrediction(const DecoderCore& core, int blockIndex, int* qpNeighbour) {
  if (!core.acPredFlag || blockIndex == 3) return false;
  const bool vertical = core.predictionDirection == 1;
  if (vertical ? core.mbY == 0 : core.mbX == 0) return false;
  const bool neighbourOutside = vertical ? (blockIndex == 0 || blockIndex == 1 || blockIndex >= 4)
                                         : (blockIndex == 0 || blockIndex == 2 || blockIndex >= 4);
  if (!neighbourOutside) return false;
  const int nx = vertical ? core.mbX : core.mbX - 1;
  const int ny = vertical ? core.mbY - 1 : core.mbY;
  *qpNeighbour = core.quantiserMap.at(nx, ny);
  if (*qpNeighbour == core.quantiser) return false;
  return !core.vol.dataPartitioned || isIntraType(core.mbTypeMap.at(nx, ny));
}

// AC prediction of a block (with ac_pred_flag), scaled where scalesAcPrediction says so: 1 when it was scaled.
int predictAcAt(DecoderCore& core, int blockIndex, const Neighbourhood& n, std::int16_t* block) {
  if (!core.acPredFlag) return 0;
  int qpNeighbour = 0;
  const bool scaled = scalesAcPrediction(core, blockIndex, &qpNeighbour);
  addPrediction(block, core.predictionDirection == 1, n, qpNeighbour, clampQuantiser(core.quantiser), scaled);
  return scaled ? 1 : 0;
}

}  // namespace

int predictAcScaled(DecoderCore& core, int blockIndex, std::int16_t* block) {
  int qpNeighbour = 0;
  if (!scalesAcPrediction(core, blockIndex, &qpNeighbour)) return 0;
  addPrediction(block, core.predictionDirection == 1, neighbourhoodOf(core, blockIndex), qpNeighbour,
                clampQuantiser(core.quantiser), true);
  return 1;
}

void storeAcPredictors(DecoderCore& core, int blockIndex, const std::int16_t* block) {
  storePredictors(neighbourhoodOf(core, blockIndex).self, block);
}

void storeEmptyAcPredictors(DecoderCore& core, int blockIndex) {
  storeEmptyPredictors(neighbourhoodOf(core, blockIndex).self);
}

void resetPredictors(DecoderCore& core) {
  const int x = core.mbX, y = core.mbY;
  auto reset = [](BlockPredictors& p, bool left, bool top) {
    p.dc = 1024;
    for (int k = 0; k < 7; ++k) {
      if (left) p.left[k] = 0;
      if (top) p.top[k] = 0;
    }
  };
  auto resetChroma = [&](int mx, int my, bool left, bool top) {
    for (auto& plane : core.chromaPredictors) reset(plane.at(mx, my), left, top);
  };
  if (!isIntraType(core.mbTypeMap.at(x - 1, y - 1))) {  // above-left: its block 3 and chroma DC
    reset(core.lumaPredictors.at(2 * x - 1, 2 * y - 1), false, false);
    resetChroma(x - 1, y - 1, false, false);
  }
  if (!isIntraType(core.mbTypeMap.at(x - 1, y))) {  // left: blocks 1 and 3, chroma; left-column predictors
    reset(core.lumaPredictors.at(2 * x - 1, 2 * y), true, false);
    reset(core.lumaPredictors.at(2 * x - 1, 2 * y + 1), true, false);
    resetChroma(x - 1, y, true, false);
  }
  if (!isIntraType(core.mbTypeMap.at(x, y - 1))) {  // above: blocks 2 and 3, chroma; top-row predictors
    reset(core.lumaPredictors.at(2 * x, 2 * y - 1), false, true);
    reset(core.lumaPredictors.at(2 * x + 1, 2 * y - 1), false, true);
    resetChroma(x, y - 1, false, true);
  }
}

void snapFlatDc(std::int16_t* block, int quantiser) { snapFlatDcInline(block, clampQuantiser(quantiser)); }

IntraMacroblock intraMacroblockOf(const PicturePlanes& picture, const DecoderCore& core) {
  IntraMacroblock m;
  m.shortHeader = core.shortVideoHeader != 0;
  m.dcVlc = core.useIntraDcVlc != 0;
  m.partitioned = core.vol.dataPartitioned != 0;
  m.h263Dequant = m.shortHeader || core.vol.quantType == 0;
  m.quantiser = clampQuantiser(core.quantiser);
  m.scaler[0] = dcScaler(core.quantiser, 0);
  m.scaler[1] = dcScaler(core.quantiser, 4);
  m.recordStride[0] = core.lumaPredictors.stride;
  m.recordStride[1] = core.chromaPredictors[0].stride;
  const int x = core.mbX, y = core.mbY;
  BlockPredictors* luma = &core.lumaPredictors.at(2 * x, 2 * y);
  for (int b = 0; b < 4; ++b) m.record[b] = luma + (b >> 1) * m.recordStride[0] + (b & 1);
  m.record[4] = &core.chromaPredictors[0].at(x, y);
  m.record[5] = &core.chromaPredictors[1].at(x, y);
  // Luma blocks of an interlaced macroblock with dct_type 1 in the field layout: every other picture row.
  const bool field = core.vol.interlaced && core.dctType == 1;
  const int lumaStride = core.lumaStride, chromaStride = core.chromaStride;
  std::uint8_t* lumaOrigin = picture.y + (16 * y) * lumaStride + 16 * x;
  for (int b = 0; b < 4; ++b) {
    m.destination[b] = lumaOrigin + (field ? (b >> 1) : 8 * (b >> 1)) * lumaStride + 8 * (b & 1);
    m.destinationStride[b] = field ? 2 * lumaStride : lumaStride;
  }
  m.destination[4] = picture.u + 8 * y * chromaStride + 8 * x;
  m.destination[5] = picture.v + 8 * y * chromaStride + 8 * x;
  m.destinationStride[4] = m.destinationStride[5] = chromaStride;
  return m;
}

int intraBlock(const IntraMacroblock& m, BitReader& reader, DecoderCore& core, std::int16_t* block, int blockIndex,
               int coded) {
  const bool luma = blockIndex < 4;
  if (!m.shortHeader) core.blockDcScaler = m.scaler[luma ? 0 : 1];
  // Without coded coefficients or AC prediction, H.263 quantisation leaves the block empty but for its DC (MPEG
  // quantisation's mismatch control would set the last coefficient): only its first coefficient is written and
  // read, so the rest is neither cleared nor read, and the transform takes the DC as a value.
  const bool dcOnly = !coded && !core.acPredFlag && !m.partitioned && m.h263Dequant;
  BlockPredictors* self = m.record[blockIndex];
  const int recordStride = m.recordStride[luma ? 0 : 1];
  const Neighbourhood n{self, self - 1, self - recordStride, self - recordStride - 1};
  if (!m.partitioned) {
    if (dcOnly) {
      block[0] = 0;
    } else {
      core.kernels->block.clearBlock(block);
    }
    if (m.shortHeader) {
      const std::uint32_t intraDc = bitstream::readBits(reader, 8);
      if (intraDc == 128) return 0;
      block[0] = static_cast<std::int16_t>((intraDc == 255 ? 128 : intraDc) * 8);
    } else if (m.dcVlc) {
      const int size = luma ? decodeDcSizeLuma(reader) : decodeDcSizeChroma(reader);
      block[0] = static_cast<std::int16_t>(size != 0 ? readDcDifferential(reader, size) : 0);
    }
  }
  // The DC read on its own is predicted at once; one that comes with the coefficients after them.
  if (!m.shortHeader) {
    core.predictionDirection = directionOf(n);
    if (m.dcVlc) applyDcPrediction(core, n, block);
  }

  if (coded) {
    const tables::Scan& scan = intraScan(core);
    static const tables::CoefficientTable& table = tables::intraCoefficients();
    const int first = m.shortHeader || m.dcVlc ? 1 : 0;
    bool read;
    if (usesOrdinaryCodes(core)) {
      read = placeIntraCoefficients(reader, scan, block, first, TableSource{table});
    } else {
      read = placeIntraCoefficients(reader, scan, block, first, DecoderSource{intraCoefficientDecoder(core)});
    }
    if (!read) return 0;
  }

  if (!m.shortHeader && !m.dcVlc) applyDcPrediction(core, n, block);
  if (luma && !coded) snapFlatDcInline(block, m.quantiser);
  if (!m.shortHeader) {
    core.scaledAcPredictionUsed = predictAcAt(core, blockIndex, n, block);
    if (dcOnly) {
      storeEmptyPredictors(self);
    } else {
      storePredictors(self, block);
    }
  }

  if (m.h263Dequant) {
    if (coded || core.acPredFlag) core.kernels->block.dequantH263(block, m.quantiser, 1);
  } else {
    core.kernels->block.dequantMpegIntra(core.vol.intraQuantMatrix, block, m.quantiser);
  }
  if (dcOnly) {
    core.kernels->block.idctPutDc(block[0], m.destination[blockIndex], m.destinationStride[blockIndex]);
  } else {
    core.kernels->block.idctPut(block, m.destination[blockIndex], m.destinationStride[blockIndex]);
  }
  return 1;
}

int blockIntra(const PicturePlanes& picture, BitReader& reader, DecoderCore& core, std::int16_t* block, int blockIndex,
               int coded) {
  return intraBlock(intraMacroblockOf(picture, core), reader, core, block, blockIndex, coded);
}

namespace {

template <typename Source>
bool readInterCoefficients(BitReader& reader, const DecoderCore& core, std::int16_t* block, const Source& source) {
  const int quantiser = clampQuantiser(core.quantiser);
  const tables::Scan& scan = interScan(core);
  if (core.shortVideoHeader || core.vol.quantType == 0) {
    return source.place(reader, scan, block, 0,
                        [quantiser](int level, int) { return dequantH263Level(level, quantiser); });
  }
  MpegInterDequantiser mpegDequantiser(core.vol.nonintraQuantMatrix, quantiser);
  if (!source.place(reader, scan, block, 0,
                    [&mpegDequantiser](int level, int position) { return mpegDequantiser.place(level, position); })) {
    return false;
  }
  mpegDequantiser.finish(block);
  return true;
}

}  // namespace

int decodeInterBlock(BitReader& reader, DecoderCore& core, std::int16_t* block) {
  static const tables::CoefficientTable& table = tables::interCoefficients();
  core.kernels->block.clearBlock(block);
  const bool read = usesOrdinaryCodes(core)
                        ? readInterCoefficients(reader, core, block, TableSource{table})
                        : readInterCoefficients(reader, core, block, DecoderSource{interCoefficientDecoder(core)});
  return read ? 1 : 0;
}

int blockInter(BitReader& reader, DecoderCore& core, std::int16_t* block, int /*blockIndex*/, int coded) {
  if (!coded) {
    core.kernels->block.clearBlock(block);
    return 1;
  }
  if (!decodeInterBlock(reader, core, block)) return 0;
  core.kernels->block.idctExact(block);
  return 1;
}

}  // namespace nubra::recon
