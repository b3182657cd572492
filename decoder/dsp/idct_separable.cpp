// Portable member of the separable inverse DCT of codec-311 inter blocks. Its steps are 32-bit with
// wrap-around; they are done in unsigned arithmetic so that no overflow is undefined, and the arithmetic
// shifts reinterpret the wrapped value as signed first.
#include <algorithm>
#include <cstdint>

#include "decoder/dsp/block_kernels.h"

namespace nubra::dsp::portable {

namespace {

using u32 = std::uint32_t;

u32 w(std::int32_t v) { return static_cast<u32>(v); }
u32 sra(u32 v, int n) { return static_cast<u32>(static_cast<std::int32_t>(v) >> n); }
std::int32_t s32(u32 v) { return static_cast<std::int32_t>(v); }

// The butterfly shared by both procedures: x0..x7 prepared by the caller, the eight outputs before the final
// shift written to out.
void butterfly(u32 x0, u32 x1, u32 x2, u32 x3, u32 x4, u32 x5, u32 x6, u32 x7, u32 s4, u32 s6, int shiftOdd,
               u32 out[8]) {
  u32 s = w(565) * (x4 + x5) + s4;
  x4 = sra(s + w(2276) * x4, shiftOdd);
  x5 = sra(s - w(3406) * x5, shiftOdd);
  s = w(2408) * (x6 + x7) + s6;
  x6 = sra(s - w(799) * x6, shiftOdd);
  x7 = sra(s - w(4017) * x7, shiftOdd);
  s = x0 + x1;
  x0 = x0 - x1;
  // The even part is scaled down like the odd part, so that both meet the 256-scaled DC term of the column
  // pass (in the row pass the shift is 0 and the rounding term 0).
  x1 = w(1108) * (x3 + x2) + s4;
  x2 = sra(x1 - w(3784) * x2, shiftOdd);
  x3 = sra(x1 + w(1568) * x3, shiftOdd);
  x1 = x4 + x6;
  x4 = x4 - x6;
  x6 = x5 + x7;
  x5 = x5 - x7;
  x7 = s + x3;
  s = s - x3;
  x3 = x0 + x2;
  x0 = x0 - x2;
  x2 = sra(w(181) * (x4 + x5) + 128, 8);
  x4 = sra(w(181) * (x4 - x5) + 128, 8);
  out[0] = x7 + x1;
  out[1] = x3 + x2;
  out[2] = x0 + x4;
  out[3] = s + x6;
  out[4] = s - x6;
  out[5] = x0 - x4;
  out[6] = x3 - x2;
  out[7] = x7 - x1;
}

void rowProcedure(std::int16_t* b) {
  if (std::all_of(b + 1, b + 8, [](std::int16_t v) { return v == 0; })) {
    const auto dc = static_cast<std::int16_t>(static_cast<u32>(8 * std::int32_t{b[0]}));
    std::fill(b, b + 8, dc);
    return;
  }
  u32 out[8];
  butterfly(w(2048 * std::int32_t{b[0]} + 128), w(2048 * std::int32_t{b[4]}), w(b[6]), w(b[2]), w(b[1]), w(b[7]),
            w(b[5]), w(b[3]), 0, 0, 0, out);
  for (int k = 0; k < 8; ++k) {
    b[k] = static_cast<std::int16_t>(sra(out[k], 8));
  }
}

std::int16_t clampResidual(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -256, 255)); }

void columnProcedure(const std::int16_t* in, int j, std::int16_t* row) {
  auto c = [&](int k) { return std::int32_t{in[8 * k + j]}; };
  bool acZero = true;
  for (int k = 1; k < 8; ++k) {
    acZero = acZero && c(k) == 0;
  }
  if (acZero) {
    std::fill(row, row + 8, clampResidual((c(0) + 32) >> 6));
    return;
  }
  u32 out[8];
  butterfly(w(256 * c(0) + 8192), w(256 * c(4)), w(c(6)), w(c(2)), w(c(1)), w(c(7)), w(c(5)), w(c(3)), 4, 4, 3, out);
  for (int k = 0; k < 8; ++k) {
    row[k] = clampResidual(s32(sra(out[k], 14)));
  }
}

}  // namespace

void idctSeparable(std::int16_t* block) {
  for (int r = 0; r < 8; ++r) {
    rowProcedure(block + 8 * r);
  }
  std::int16_t out[64];
  for (int j = 0; j < 8; ++j) {
    columnProcedure(block, j, out + 8 * j);
  }
  std::copy(out, out + 64, block);
}

}  // namespace nubra::dsp::portable
