#include "decoder/c311/inverse_transform.h"

#include <algorithm>

namespace nubra::c311 {

namespace {

// Products and sums wrap at 32 bits like the integer arithmetic they stand for; unsigned steps keep the wrap
// defined, and shifts reinterpret the value as signed first.
using u32 = uint32_t;
u32 w(int32_t v) { return static_cast<u32>(v); }
u32 sra(u32 v, int n) { return static_cast<u32>(static_cast<int32_t>(v) >> n); }

// The shared butterfly. `round` and `shift` are 0 for rows and 4, 3 for columns; the outputs are returned
// before their final shift.
void butterfly(u32 x0, u32 x1, u32 x2, u32 x3, u32 x4, u32 x5, u32 x6, u32 x7, u32 round, int shift, u32 out[8]) {
  u32 s = w(565) * (x4 + x5) + round;
  x4 = sra(s + w(2276) * x4, shift);
  x5 = sra(s - w(3406) * x5, shift);
  s = w(2408) * (x6 + x7) + round;
  x6 = sra(s - w(799) * x6, shift);
  x7 = sra(s - w(4017) * x7, shift);
  s = x0 + x1;
  x0 = x0 - x1;
  x1 = w(1108) * (x3 + x2) + round;
  x2 = sra(x1 - w(3784) * x2, shift);
  x3 = sra(x1 + w(1568) * x3, shift);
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

void rowPass(int16_t* b) {
  if (std::all_of(b + 1, b + 8, [](int16_t v) { return v == 0; })) {
    std::fill(b, b + 8, static_cast<int16_t>(8 * int32_t{b[0]}));
    return;
  }
  u32 out[8];
  butterfly(w(2048 * int32_t{b[0]} + 128), w(2048 * int32_t{b[4]}), w(b[6]), w(b[2]), w(b[1]), w(b[7]), w(b[5]),
            w(b[3]), 0, 0, out);
  for (int k = 0; k < 8; ++k) b[k] = static_cast<int16_t>(sra(out[k], 8));
}

int16_t clampResidual(int32_t v) { return static_cast<int16_t>(std::clamp(v, -256, 255)); }

// Column j of the row results becomes row j of the output.
void columnPass(const int16_t* in, int j, int16_t* row) {
  const auto c = [&](int k) { return int32_t{in[8 * k + j]}; };
  bool acZero = true;
  for (int k = 1; k < 8; ++k) acZero = acZero && c(k) == 0;
  if (acZero) {
    std::fill(row, row + 8, clampResidual((c(0) + 32) >> 6));
    return;
  }
  u32 out[8];
  butterfly(w(256 * c(0) + 8192), w(256 * c(4)), w(c(6)), w(c(2)), w(c(1)), w(c(7)), w(c(5)), w(c(3)), 4, 3, out);
  for (int k = 0; k < 8; ++k) row[k] = clampResidual(static_cast<int32_t>(sra(out[k], 14)));
}

}  // namespace

void inverseTransform311(int16_t* block) {
  for (int r = 0; r < 8; ++r) rowPass(block + 8 * r);
  int16_t out[64];
  for (int j = 0; j < 8; ++j) columnPass(block, j, out + 8 * j);
  std::copy(out, out + 64, block);
}

}  // namespace nubra::c311
