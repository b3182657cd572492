// Fixed tables of MPEG-4 and short-header decoding, built once from the code-table data files:
// coefficient scans, default quantiser matrices, DC scalers, and the lookup tables of the coefficient,
// motion-code and DC-size codes.
#pragma once

#include <array>
#include <cstdint>

namespace nubra::tables {

// 64 raster positions (8 * row + column) in scan order.
using Scan = std::array<std::uint8_t, 64>;

struct Scans {
  Scan zigzag;
  Scan alternateHorizontal;
  Scan alternateVertical;
};
const Scans& scans();

// Default weighting matrices of the MPEG quantisation method, raster order.
struct DefaultMatrices {
  std::array<std::int32_t, 64> intra;
  std::array<std::int32_t, 64> inter;
};
const DefaultMatrices& defaultMatrices();

// dc_scaler for quantiser 1..31 (index 0 unused): luminance for blocks 0..3, chrominance for blocks 4 and 5.
struct DcScalers {
  std::array<std::uint8_t, 32> luma;
  std::array<std::uint8_t, 32> chroma;
};
const DcScalers& dcScalers();

// One entry of a code lookup table indexed by the next `lookBits` bits of the stream.
struct CoefficientCode {
  std::uint8_t length = 0;  // 0: no code starts with these bits
  bool escape = false;
  std::uint8_t last = 0;
  std::uint8_t run = 0;
  std::uint8_t level = 0;  // magnitude; a sign bit follows every normal code
};

// The same code in 16 bits, as the block loops look codes up: length in bits 0..3 (0: no code starts with these
// bits), last in bit 4, run in bits 5..10, level in bits 11..15 (0: the escape). The packed table is 8 KiB where
// the other is 20, so that it stays in the first-level cache beside the pictures the block loops work on.
namespace packed_code {
inline constexpr std::uint16_t kEscapeLevel = 0;
inline int length(std::uint16_t code) { return code & 15; }
inline int last(std::uint16_t code) { return (code >> 4) & 1; }
inline int run(std::uint16_t code) { return (code >> 5) & 63; }
inline int level(std::uint16_t code) { return code >> 11; }
}  // namespace packed_code

// Coefficient codes with the largest level per (last, run) and largest run per (last, level), for the escapes.
struct CoefficientTable {
  static constexpr int kLookBits = 12;
  std::array<CoefficientCode, 1 << kLookBits> codes;
  std::array<std::uint16_t, 1 << kLookBits> packed;    // codes, packed (packed_code)
  std::array<std::array<std::uint8_t, 64>, 2> lmax{};  // [last][run], 0 beyond the table
  std::array<std::array<std::int8_t, 128>, 2> rmax{};  // [last][level], -1 beyond the table
};
const CoefficientTable& intraCoefficients();
const CoefficientTable& interCoefficients();

// Reversible coefficient codes, looked up on 15 bits.
struct ReversibleTable {
  static constexpr int kLookBits = 15;
  std::array<CoefficientCode, 1 << kLookBits> codes;
};
const ReversibleTable& reversibleIntraCoefficients();
const ReversibleTable& reversibleInterCoefficients();

// A small code: its value and length; length 0 marks bits that start no code.
struct ValueCode {
  std::int8_t value = 0;
  std::uint8_t length = 0;
};

// motion_code on 13 bits (the longest code, sign bit included).
struct MotionCodeTable {
  static constexpr int kLookBits = 13;
  std::array<ValueCode, 1 << kLookBits> codes;
};
const MotionCodeTable& motionCodes();

// dct_dc_size on 12 bits, luminance and chrominance.
struct DcSizeTable {
  static constexpr int kLookBits = 12;
  std::array<ValueCode, 1 << kLookBits> codes;
};
const DcSizeTable& dcSizeLuma();
const DcSizeTable& dcSizeChroma();

}  // namespace nubra::tables
