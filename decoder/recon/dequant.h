// Inverse quantisation of coefficient blocks: the H.263 method (quant_type 0, also short-header pictures) and
// the MPEG method with weighting matrices and mismatch control (quant_type 1). Results are stored as 16-bit
// values cut to their low 16 bits where they do not fit; nothing saturates. The intra DC is never handled here:
// DC prediction has already scaled it.
#pragma once

#include <cstdint>

namespace nubra::recon {

namespace detail {

inline std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Division by 16 truncating toward zero, as the shift with a bias for negative values computes it. The bias is
// taken from the sign without a branch: the signs of coefficients are as good as random.
inline std::int64_t divideBy16(std::int64_t v) { return (v + ((v >> 63) & 15)) >> 4; }

}  // namespace detail

// H.263 method for block[first..63] (first is 1 for intra blocks): zero stays zero, otherwise
// F = QF * 2QP + QP' (QF > 0) or QF * 2QP - QP' (QF < 0), QP' = QP rounded down to an odd number.
void dequantH263(std::int16_t* block, int quantiser, int first);

// The H.263 method for one coefficient as an inter block places it.
inline std::int16_t dequantH263Level(int level, int quantiser) {
  if (level == 0) return 0;
  const int oddQuantiser = (quantiser & 1) ? quantiser : quantiser - 1;
  const std::int64_t scaled = std::int64_t{level} * 2 * quantiser;
  return detail::cut16(level > 0 ? scaled + oddQuantiser : scaled - oddQuantiser);
}

// MPEG method for the AC coefficients 1..63 of an intra block (raster order, matrix in raster order), then
// mismatch control over those 63 coefficients only.
void dequantMpegIntra(const std::int32_t* intraMatrix, std::int16_t* block, int quantiser);

// The MPEG method of inter blocks, applied while the coefficients are placed: every placed value takes part in
// the mismatch control that finish() applies to coefficient 63.
class MpegInterDequantiser {
 public:
  MpegInterDequantiser(const std::int32_t* interMatrix, int quantiser) : matrix_(interMatrix), quantiser_(quantiser) {}

  // Dequantises level for raster position and returns the stored value.
  std::int16_t place(int level, int position) {
    const int sign = (level > 0) - (level < 0);
    const std::int16_t value =
        detail::cut16(detail::divideBy16((2 * std::int64_t{level} + sign) * matrix_[position] * quantiser_));
    parity_ ^= static_cast<std::uint16_t>(value);
    return value;
  }

  // When the parity of the placed values is even, the least significant bit of block[63] is inverted.
  void finish(std::int16_t* block) const {
    if ((parity_ & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
  }

 private:
  const std::int32_t* matrix_;
  int quantiser_;
  std::uint32_t parity_ = 0;
};

// The least significant bit of block[63] is inverted when the exclusive or of block[first..63] is even.
void applyMismatchControl(std::int16_t* block, int first);

}  // namespace nubra::recon
