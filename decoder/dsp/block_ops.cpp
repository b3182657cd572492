// Portable members of the clear, add-with-clipping, MPEG intra and H.263 dequantisation block kernels.
#include <algorithm>
#include <cstdint>

#include "decoder/dsp/block_kernels.h"

namespace nubra::dsp::portable {

void clearBlock(std::int16_t* block) { std::fill(block, block + 64, std::int16_t{0}); }

void addBlockClip(const std::int16_t* block, std::uint8_t* dst, int stride) {
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      dst[column] = static_cast<std::uint8_t>(std::clamp(dst[column] + block[8 * row + column], 0, 255));
    }
    dst += stride;
  }
}

void dequantMpegIntra(const std::int32_t* matrix, std::int16_t* block, int quantiser) {
  // The mismatch parity is gathered in the same pass; zero levels stay zero and add nothing to it.
  std::uint32_t parity = 0;
  for (int i = 1; i < 64; ++i) {
    if (block[i] != 0) {
      const std::int64_t product = std::int64_t{block[i]} * matrix[i] * quantiser * 2;
      // Division by 16 truncating toward zero, as the shift with a bias for negative values computes it.
      const std::int64_t quotient = product < 0 ? (product + 15) >> 4 : product >> 4;
      const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(quotient));
      block[i] = value;
      parity ^= static_cast<std::uint16_t>(value);
    }
  }
  if ((parity & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
}

void dequantH263(std::int16_t* block, int quantiser, int first) {
  // Without branches, which mispredict on the scattered zeros of a block: the sign (0 for a zero level) picks the
  // rounding term, and a zero level stays zero.
  const int oddQuantiser = (quantiser & 1) ? quantiser : quantiser - 1;
  const std::int64_t step = std::int64_t{2} * quantiser;
  for (int i = first; i < 64; ++i) {
    const int level = block[i];
    const int sign = (level > 0) - (level < 0);
    block[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(level * step + sign * std::int64_t{oddQuantiser}));
  }
}

}  // namespace nubra::dsp::portable
