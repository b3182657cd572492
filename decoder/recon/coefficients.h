// Coefficient and intra DC codes of MPEG-4 and short-header blocks: one table lookup on the look-ahead per
// event, a second only for the escapes.
#pragma once

#include <cstdint>

#include "decoder/bitstream/bit_reader.h"
#include "decoder/tables/mpeg4_tables.h"

namespace nubra::recon {

// One decoded coefficient: last (0 or 1), run, and the signed level. run is -1 for a code that is not in the
// table (last and level are then -1 too).
struct CoefficientEvent {
  std::int32_t last;
  std::int32_t run;
  std::int32_t level;
};

// The intra and inter coefficient codes with the three escapes: type 1 (level + LMAX), type 2 (run + RMAX + 1)
// and type 3 (last, run and a 12-bit level written out). An escape whose second code is again the escape is
// not a code: nothing defines its event.
void decodeCoefIntra(CoefficientEvent& event, bitstream::BitReader& reader);
void decodeCoefInter(CoefficientEvent& event, bitstream::BitReader& reader);
// Short-header pictures: the inter codes; the escape is last (1 bit), run (6) and level (8, above 127 less 256).
void decodeCoefShortHeader(CoefficientEvent& event, bitstream::BitReader& reader);
// Reversible codes, decoded forward only.
void decodeCoefRvlcIntra(CoefficientEvent& event, bitstream::BitReader& reader);
void decodeCoefRvlcInter(CoefficientEvent& event, bitstream::BitReader& reader);

using CoefficientDecoder = void (*)(CoefficientEvent& event, bitstream::BitReader& reader);

// The escapes of decodeMpeg4Coefficient, called with the escape code consumed.
void decodeMpeg4Escape(const tables::CoefficientTable& table, CoefficientEvent& event, bitstream::BitReader& reader);
// The same on the 32 bits that follow the escape code (an escape takes at most 23): the event, and the number of
// bits decodeMpeg4Escape consumes for it (for an invalid second code, those before it, and the code itself where
// it is the escape again).
int decodeMpeg4EscapeBits(const tables::CoefficientTable& table, std::uint32_t bits, CoefficientEvent& event);

// decodeCoefIntra and decodeCoefInter with the table given: the common codes inline, so that the block loops
// that decode many of them pay no call per coefficient. Codes are at most kLookBits long, so one look-ahead of
// one bit more also holds the sign bit that follows a normal code.
[[gnu::always_inline]] inline void decodeMpeg4Coefficient(const tables::CoefficientTable& table,
                                                          CoefficientEvent& event, bitstream::BitReader& reader) {
  constexpr int kLookBits = tables::CoefficientTable::kLookBits;
  namespace packed = tables::packed_code;
  const std::uint32_t ahead = bitstream::peekBits(reader, kLookBits + 1);
  const std::uint16_t code = table.packed[ahead >> 1];
  const int length = packed::length(code);
  if (length == 0) {
    event = {-1, -1, -1};
    return;
  }
  const int level = packed::level(code);
  if (level == packed::kEscapeLevel) {
    bitstream::skipBits(reader, length);
    return decodeMpeg4Escape(table, event, reader);
  }
  const bool negative = (ahead >> (kLookBits - length)) & 1;
  bitstream::skipBits(reader, length + 1);
  event = {packed::last(code), packed::run(code), negative ? -level : level};
}

// dct_dc_size, 0..12. Eleven or more zero bits (not a luminance code) give 0 and consume nothing; twelve zero
// bits (not a chrominance code) give 3 and consume two bits. Inline: every intra block of most pictures reads one.
namespace detail {
inline int decodeDcSize(const tables::DcSizeTable& table, bitstream::BitReader& reader, int zeroSize, int zeroLength) {
  const tables::ValueCode& code = table.codes[bitstream::peekBits(reader, tables::DcSizeTable::kLookBits)];
  if (code.length == 0) {
    bitstream::skipBits(reader, zeroLength);
    return zeroSize;
  }
  bitstream::skipBits(reader, code.length);
  return code.value;
}
}  // namespace detail
inline int decodeDcSizeLuma(bitstream::BitReader& reader) {
  static const tables::DcSizeTable& table = tables::dcSizeLuma();
  return detail::decodeDcSize(table, reader, 0, 0);
}
inline int decodeDcSizeChroma(bitstream::BitReader& reader) {
  static const tables::DcSizeTable& table = tables::dcSizeChroma();
  return detail::decodeDcSize(table, reader, 3, 2);
}

// The DC differential of `size` bits (size > 0): a first bit 0 means value - (2^size - 1). A marker bit follows
// sizes above 8; it is skipped, not tested.
inline int readDcDifferential(bitstream::BitReader& reader, int size) {
  int value = static_cast<int>(bitstream::readBits(reader, size));
  if ((value >> (size - 1)) == 0) value -= (1 << size) - 1;
  if (size > 8) bitstream::skipBits(reader, 1);
  return value;
}

// dc_scaler of a quantiser (1..31) for block 0..3 (luminance) or 4..5 (chrominance).
inline int dcScaler(int quantiser, int block) {
  static const tables::DcScalers& scalers = tables::dcScalers();
  quantiser = quantiser < 1 ? 1 : (quantiser > 31 ? 31 : quantiser);
  return block < 4 ? scalers.luma[static_cast<std::size_t>(quantiser)]
                   : scalers.chroma[static_cast<std::size_t>(quantiser)];
}

}  // namespace nubra::recon
