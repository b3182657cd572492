// Portable members of the clear and add-with-clipping block kernels.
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

}  // namespace nubra::dsp::portable
