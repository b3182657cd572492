// Constants of the exact (16-bit fixed-point) inverse DCT, shared by its portable and vector members so that
// both read the very same numbers.
#pragma once

#include <cstdint>

namespace nubra::dsp::idct {

// Row tables: rows 0 and 4 use table 0, rows 1 and 7 table 1, rows 2 and 6 table 2, rows 3 and 5 table 3.
// Entry order is that of the row formulas: W0..W31.
inline constexpr std::int16_t kRowTables[4][32] = {
    {16384, 16384,  16384, -16384, 21407, 8867,  8867,   -21407, 16384,  -16384, 16384,
     16384, -8867,  21407, -21407, -8867, 22725, 12873,  19266,  -22725, 19266,  4520,
     -4520, -12873, 12873, 4520,   4520,  19266, -22725, 19266,  -12873, -22725},
    {22725, 22725,  22725, -22725, 29692,  12299, 12299,  -29692, 22725,  -22725, 22725,
     22725, -12299, 29692, -29692, -12299, 31521, 17855,  26722,  -31521, 26722,  6270,
     -6270, -17855, 17855, 6270,   6270,   26722, -31521, 26722,  -17855, -31521},
    {21407, 21407,  21407, -21407, 27969,  11585, 11585,  -27969, 21407,  -21407, 21407,
     21407, -11585, 27969, -27969, -11585, 29692, 16819,  25172,  -29692, 25172,  5906,
     -5906, -16819, 16819, 5906,   5906,   25172, -29692, 25172,  -16819, -29692},
    {19266, 19266,  19266, -19266, 25172,  10426, 10426,  -25172, 19266,  -19266, 19266,
     19266, -10426, 25172, -25172, -10426, 26722, 15137,  22654,  -26722, 22654,  5315,
     -5315, -15137, 15137, 5315,   5315,   22654, -26722, 22654,  -15137, -26722},
};

inline constexpr int kRowTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Added before the row shift; they carry the rounding of the column pass's final shift.
inline constexpr std::int32_t kRowRounders[8] = {65536, 3597, 2260, 1203, 0, 120, 512, 512};

inline constexpr int kRowShift = 11;
inline constexpr int kColumnShift = 6;

inline constexpr std::int16_t kT1 = 13036;
inline constexpr std::int16_t kT2 = 27146;
inline constexpr std::int16_t kT3 = -21746;
inline constexpr std::int16_t kC4 = 23170;

}  // namespace nubra::dsp::idct
