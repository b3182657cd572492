#include "decoder/recon/dequant.h"

#include "decoder/dsp/block_kernels.h"

namespace nubra::recon {

void dequantH263(std::int16_t* block, int quantiser, int first) {
  // dequantH263Level without its branches, which mispredict on the scattered zeros of a block: the sign (0 for
  // a zero level) picks the rounding term, and a zero level stays zero.
  const int oddQuantiser = (quantiser & 1) ? quantiser : quantiser - 1;
  const std::int64_t step = std::int64_t{2} * quantiser;
  for (int i = first; i < 64; ++i) {
    const int level = block[i];
    const int sign = (level > 0) - (level < 0);
    block[i] = detail::cut16(level * step + sign * std::int64_t{oddQuantiser});
  }
}

void dequantMpegIntra(const std::int32_t* intraMatrix, std::int16_t* block, int quantiser) {
  dsp::portable::dequantMpegIntra(intraMatrix, block, quantiser);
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
