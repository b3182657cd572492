#include "decoder/recon/dequant.h"

namespace nubra::recon {

namespace {

std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Division by 16 truncating toward zero, as the shift with a bias for negative values computes it.
std::int64_t divideBy16(std::int64_t v) { return v < 0 ? (v + 15) >> 4 : v >> 4; }

}  // namespace

std::int16_t dequantH263Level(int level, int quantiser) {
  if (level == 0) return 0;
  const int oddQuantiser = (quantiser & 1) ? quantiser : quantiser - 1;
  const std::int64_t scaled = std::int64_t{level} * 2 * quantiser;
  return cut16(level > 0 ? scaled + oddQuantiser : scaled - oddQuantiser);
}

void dequantH263(std::int16_t* block, int quantiser, int first) {
  for (int i = first; i < 64; ++i) {
    block[i] = dequantH263Level(block[i], quantiser);
  }
}

void dequantMpegIntra(const std::int32_t* intraMatrix, std::int16_t* block, int quantiser) {
  // The mismatch parity is gathered in the same pass; zero levels stay zero and add nothing to it.
  std::uint32_t parity = 0;
  for (int i = 1; i < 64; ++i) {
    if (block[i] != 0) {
      const std::int16_t value = cut16(divideBy16(std::int64_t{block[i]} * intraMatrix[i] * quantiser * 2));
      block[i] = value;
      parity ^= static_cast<std::uint16_t>(value);
    }
  }
  if ((parity & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
}

std::int16_t MpegInterDequantiser::place(int level, int position) {
  const int sign = level > 0 ? 1 : (level < 0 ? -1 : 0);
  const std::int16_t value = cut16(divideBy16((2 * std::int64_t{level} + sign) * matrix_[position] * quantiser_));
  parity_ ^= static_cast<std::uint16_t>(value);
  return value;
}

void MpegInterDequantiser::finish(std::int16_t* block) const {
  if ((parity_ & 1) == 0) {
    block[63] = static_cast<std::int16_t>(block[63] ^ 1);
  }
}

void applyMismatchControl(std::int16_t* block, int first) {
  std::uint32_t parity = 0;
  for (int i = first; i < 64; ++i) {
    parity ^= static_cast<std::uint16_t>(block[i]);
  }
  if ((parity & 1) == 0) {
    block[63] = static_cast<std::int16_t>(block[63] ^ 1);
  }
}

}  // namespace nubra::recon
