#include "decoder/recon/dequant.h"

namespace nubra::recon {

using detail::cut16;
using detail::divideBy16;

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
