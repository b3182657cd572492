/*
 * Supplies constant tables for putting a transmitted matrix list into raster order and for filling
 * both matrices with their defaults.
 */
#include "decoder/bitstream/quant_matrices.h"

#include <cstring>

namespace nubra::bitstream {

// Storing list value i at kZigzagScan[i] undoes the scan: the third value (i = 2) goes to 8, which
// is row 1, column 0. The positions 0 to 63 each appear once, so 64 writes fill a matrix without
// gaps.
const uint8_t kZigzagScan[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const int32_t kDefaultIntraMatrix[64] = {8,  17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28,
                                         20, 21, 22, 23, 24, 26, 28, 30, 21, 22, 23, 24, 26, 28, 30, 32,
                                         22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28, 30, 32, 35, 38,
                                         25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45};

const int32_t kDefaultNonIntraMatrix[64] = {16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24,
                                            18, 19, 20, 21, 22, 23, 24, 25, 19, 20, 21, 22, 23, 24, 26, 27,
                                            20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24, 26, 27, 28, 30,
                                            22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33};

// The byte counts come from the source tables because array parameters are pointers here; both
// destinations need room for 64 entries.
void setDefaultMatrices(int32_t intra[64], int32_t nonIntra[64]) {
  std::memcpy(intra, kDefaultIntraMatrix, sizeof(kDefaultIntraMatrix));
  std::memcpy(nonIntra, kDefaultNonIntraMatrix, sizeof(kDefaultNonIntraMatrix));
}

}  // namespace nubra::bitstream
