// Motion vectors of codec-311 P-pictures: one vector per macroblock in half-sample units, predicted from the
// neighbours, wrapped into -63..63, and turned into clamped luminance and chrominance positions.
#pragma once

#include <cstdint>

#include "decoder/c311/picture_state.h"

namespace nubra::c311 {

// Whether macroblock row `row` starts a slice for prediction purposes (only slice code 24 makes slices): the
// middle row, and the last row when the picture has an odd number of rows.
bool isSliceBoundaryRow(int sliceCode, int row, int mbHeight);

// The predictor of the vector at (mbX, mbY): zero for the first macroblock; the left vector in row 0 and in a
// slice boundary row (zero in column 0 there); otherwise the component-wise median of left (zero in column 0),
// above and above-right (zero in the last column).
Vector311 predictMotionVector(const PictureState& state, int mbX, int mbY);

// Predictor plus difference, wrapped: below -63 adds 64, above 63 subtracts 64.
int wrapVectorComponent(int sum);

// The chrominance vector component of a luminance component v (half-sample units).
int chromaVectorComponent(int v);

// Prediction positions of the macroblock at (column, row) for vector v, in half-sample units: luminance clamped
// to -30 .. 2 * width - 2 and -30 .. 2 * height - 2; chrominance to -15 .. width - 2 and -15 .. height - 2.
struct PredictionPositions {
  int lumaX, lumaY;
  int chromaX, chromaY;
};
PredictionPositions predictionPositions(Vector311 v, int column, int row, int width, int height);

}  // namespace nubra::c311
