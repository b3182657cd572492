// The zigzag scan and the default quantiser matrices of MPEG quantisation.
#pragma once

#include <cstdint>

namespace nubra::bitstream {

// Raster position (8 * row + column) of each zigzag scan index.
extern const uint8_t kZigzagScan[64];
// Default intra and non-intra matrices, raster order.
extern const int32_t kDefaultIntraMatrix[64];
extern const int32_t kDefaultNonIntraMatrix[64];

void setDefaultMatrices(int32_t intra[64], int32_t nonIntra[64]);

}  // namespace nubra::bitstream
