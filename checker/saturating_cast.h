// Figures of the summary and the record are computed in floating point from header values a damaged file may set
// to anything (a rate of 2^32 - 1 frames a second, a scale as large): their conversion to an integer field keeps
// to the field's range instead of being undefined.
#pragma once

#include <cmath>
#include <limits>

namespace vettle {

// v rounded toward zero and limited to Int's range; 0 for NaN.
template <typename Int>
Int saturatingCast(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);
}

}  // namespace vettle
