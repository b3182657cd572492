// Portable members of the exact inverse DCT. They carry out the packed 16-bit and 32-bit steps of the vector
// member lane by lane: 32-bit sums wrap, row results and every column step saturate to 16 bits, and the high
// half of a 16x16 product is taken with floor, so the two members agree for every input.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decoder/dsp/block_kernels.h"
#include "decoder/dsp/idct_constants.h"

namespace nubra::dsp::portable {

namespace {

std::int16_t sat16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

// Saturating 16-bit addition and subtraction.
std::int16_t adds(std::int16_t a, std::int16_t b) { return sat16(std::int32_t{a} + b); }
std::int16_t subs(std::int16_t a, std::int16_t b) { return sat16(std::int32_t{a} - b); }

// Upper half of the signed 32-bit product.
std::int16_t hi(std::int16_t a, std::int16_t c) { return static_cast<std::int16_t>((std::int32_t{a} * c) >> 16); }

// 32-bit product that is summed with wrap-around.
std::uint32_t mul(std::int16_t w, std::int16_t x) {
  // The product of two 16-bit values fits in 32 signed bits; only the later sums can overflow, and
  // unsigned arithmetic makes them wrap without undefined behaviour.
  return static_cast<std::uint32_t>(std::int32_t{w} * std::int32_t{x});
}

std::int16_t rowResult(std::uint32_t sum) { return sat16(static_cast<std::int32_t>(sum) >> idct::kRowShift); }

// Even inputs form a0..a3 and odd ones b0..b3; each sum gives one output and each difference its
// mirror. The rounder sits in the a terms alone, so every output receives it exactly once. In row
// 0 it adds 65536 >> 11 = 32, half of the column pass's divisor of 64.
void rowPass(const std::int16_t* in, std::int16_t* out, int row) {
  const std::int16_t* w = idct::kRowTables[idct::kRowTableOfRow[row]];
  const std::uint32_t r = static_cast<std::uint32_t>(idct::kRowRounders[row]);
  const std::int16_t x0 = in[0], x1 = in[1], x2 = in[2], x3 = in[3];
  const std::int16_t x4 = in[4], x5 = in[5], x6 = in[6], x7 = in[7];
  const std::uint32_t a0 = mul(w[0], x0) + mul(w[1], x4) + mul(w[4], x2) + mul(w[5], x6) + r;
  const std::uint32_t a1 = mul(w[2], x0) + mul(w[3], x4) + mul(w[6], x2) + mul(w[7], x6) + r;
  const std::uint32_t a2 = mul(w[8], x0) + mul(w[9], x4) + mul(w[12], x2) + mul(w[13], x6) + r;
  const std::uint32_t a3 = mul(w[10], x0) + mul(w[11], x4) + mul(w[14], x2) + mul(w[15], x6) + r;
  const std::uint32_t b0 = mul(w[16], x1) + mul(w[17], x5) + mul(w[20], x3) + mul(w[21], x7);
  const std::uint32_t b1 = mul(w[18], x1) + mul(w[19], x5) + mul(w[22], x3) + mul(w[23], x7);
  const std::uint32_t b2 = mul(w[24], x1) + mul(w[25], x5) + mul(w[28], x3) + mul(w[29], x7);
  const std::uint32_t b3 = mul(w[26], x1) + mul(w[27], x5) + mul(w[30], x3) + mul(w[31], x7);
  out[0] = rowResult(a0 + b0);
  out[1] = rowResult(a1 + b1);
  out[2] = rowResult(a2 + b2);
  out[3] = rowResult(a3 + b3);
  out[4] = rowResult(a3 - b3);
  out[5] = rowResult(a2 - b2);
  out[6] = rowResult(a1 - b1);
  out[7] = rowResult(a0 - b0);
}

void columnPass(const std::int16_t* in, std::int16_t* out, int column) {
  auto x = [&](int k) { return in[8 * k + column]; };
  const std::int16_t tp17 = adds(x(1), hi(x(7), idct::kT1));
  const std::int16_t tm17 = subs(hi(x(1), idct::kT1), x(7));
  // The constant is negative because 43790 does not fit in 16 signed bits: 43790 - 65536 = -21746.
  // Adding the input itself back restores the missing 65536 / 65536. Each addition saturates, so
  // regrouping them could change results for large inputs.
  const std::int16_t tp35 = adds(adds(hi(x(5), idct::kT3), x(3)), x(5));
  const std::int16_t tm35 = subs(adds(hi(x(3), idct::kT3), x(3)), x(5));
  const std::int16_t b0 = adds(tp17, tp35);
  const std::int16_t b3 = subs(tm17, tm35);
  const std::int16_t t1 = subs(tp17, tp35);
  const std::int16_t t2 = adds(tm17, tm35);
  // The wanted factor, 46340 / 65536, exceeds the signed 16-bit range, so half of it is applied
  // and the result doubled. A sum of 100 gives 35 and then 70; the doubled value is always even.
  const std::int16_t u = hi(adds(t1, t2), idct::kC4);
  const std::int16_t b1 = adds(u, u);
  const std::int16_t v = hi(subs(t1, t2), idct::kC4);
  const std::int16_t b2 = adds(v, v);
  const std::int16_t tm26 = subs(hi(x(2), idct::kT2), x(6));
  const std::int16_t tp26 = adds(hi(x(6), idct::kT2), x(2));
  const std::int16_t tp04 = adds(x(0), x(4));
  const std::int16_t tm04 = subs(x(0), x(4));
  const std::int16_t a0 = adds(tp04, tp26);
  const std::int16_t a3 = subs(tp04, tp26);
  const std::int16_t a1 = adds(tm04, tm26);
  const std::int16_t a2 = subs(tm04, tm26);
  const std::int16_t results[8] = {adds(a0, b0), adds(a1, b1), adds(a2, b2), adds(a3, b3),
                                   subs(a3, b3), subs(a2, b2), subs(a1, b1), subs(a0, b0)};
  for (int k = 0; k < 8; ++k) {
    // No rounding term is added here, as the row pass has already put it in.
    out[8 * k + column] = static_cast<std::int16_t>(results[k] >> idct::kColumnShift);
  }
}

// The row results go to a separate array and the input is not read after the row pass, so in and
// out may be the same block, as idctExact and idctAdd rely on.
void transform(const std::int16_t* in, std::int16_t* out) {
  std::int16_t rows[64];
  for (int row = 0; row < 8; ++row) {
    rowPass(in + 8 * row, rows + 8 * row, row);
  }
  for (int column = 0; column < 8; ++column) {
    columnPass(rows, out, column);
  }
}

}  // namespace

void idctExact(std::int16_t* block) { transform(block, block); }

void idctPut(const std::int16_t* block, std::uint8_t* dst, int stride) {
  std::int16_t out[64];
  transform(block, out);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      dst[column] = static_cast<std::uint8_t>(std::clamp<int>(out[8 * row + column], 0, 255));
    }
    dst += stride;
  }
}

// Works on a copy because transform runs in place here and the caller's block must stay unchanged.
void idctAdd(const std::int16_t* block, std::uint8_t* dst, int stride) {
  std::int16_t residual[64];
  std::memcpy(residual, block, sizeof residual);
  transform(residual, residual);
  addBlockClip(residual, dst, stride);
}

// Runs the full transform rather than a shortcut, so the result equals idctPut on a block with
// only this coefficient. A dc of 1024 becomes 8224 in the first row pass and ends as 128 in every
// sample.
void idctPutDc(std::int16_t dc, std::uint8_t* dst, int stride) {
  std::int16_t block[64] = {dc};
  idctPut(block, dst, stride);
}

}  // namespace nubra::dsp::portable
