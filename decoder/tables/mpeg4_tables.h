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

// Coefficient codes with the largest level per (last, run) and largest run per (last, level), for the escapes.
struct CoefficientTable {
  static constexpr int kLookBits = 12;
  std::array<CoefficientCode, 1 << kLookBits> codes;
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
