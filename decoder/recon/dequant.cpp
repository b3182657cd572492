/*
 * Hands both dequantisation methods to the portable block kernels and does mismatch control
 * itself, on values already dequantised.
 */
#include "decoder/recon/dequant.h"

#include "decoder/dsp/block_kernels.h"

namespace nubra::recon {

void dequantH263(std::int16_t* block, int quantiser, int first) { dsp::portable::dequantH263(block, quantiser, first); }

void dequantMpegIntra(const std::int32_t* intraMatrix, std::int16_t* block, int quantiser) {
  dsp::portable::dequantMpegIntra(intraMatrix, block, quantiser);
}

void applyMismatchControl(std::int16_t* block, int first) {
  std::uint32_t parity = 0;
  for (int i = first; i < 64; ++i) {
    // Only bit 0 matters: values 3 and 5 leave 6, which is even, so block[63] changes.
    parity ^= static_cast<std::uint16_t>(block[i]);
  }
  if ((parity & 1) == 0) {
    block[63] = static_cast<std::int16_t>(block[63] ^ 1);
  }
}

}  // namespace nubra::recon
