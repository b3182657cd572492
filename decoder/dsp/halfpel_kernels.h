// The portable half-pel kernels as templates over block shape, position and rounding type, and the averaging
// members over shape and position. Internal to the
// family; the quarter-pel operations use the copy and average members through the kernel table.
#pragma once

#include <cstdint>

namespace nubra::dsp::portable {

template <int Width, int Height, int Position, int Rounding>
void halfPel(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride) {
  for (int y = 0; y < Height; ++y) {
    const std::uint8_t* below = src + srcStride;
    for (int x = 0; x < Width; ++x) {
      if constexpr (Position == 0) {
        dst[x] = src[x];
      } else if constexpr (Position == 1) {
        dst[x] = static_cast<std::uint8_t>((src[x] + src[x + 1] + 1 - Rounding) >> 1);
      } else if constexpr (Position == 2) {
        dst[x] = static_cast<std::uint8_t>((src[x] + below[x] + 1 - Rounding) >> 1);
      } else {
        dst[x] = static_cast<std::uint8_t>((src[x] + src[x + 1] + below[x] + below[x + 1] + 2 - Rounding) >> 2);
      }
    }
    src += srcStride;
    dst += dstStride;
  }
}

// The rounding prediction averaged into the destination.
template <int Width, int Height, int Position>
void halfPelAverage(const std::uint8_t* src, std::uint8_t* dst, int srcStride, int dstStride) {
  std::uint8_t prediction[Width * Height];
  halfPel<Width, Height, Position, 0>(src, prediction, srcStride, Width);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) dst[x] = static_cast<std::uint8_t>((dst[x] + prediction[y * Width + x] + 1) >> 1);
    dst += dstStride;
  }
}

}  // namespace nubra::dsp::portable
