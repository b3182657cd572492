// SSE2 members of the block kernels. The row pass of the exact IDCT multiplies coefficient pairs with the row
// table by 16x16->32 multiply-add (wrapping like the portable sums); the column pass runs all eight columns at
// once in saturating 16-bit lanes.
#if defined(__SSE2__)

#include "decoder/dsp/x86/block_kernels_sse2.h"

#include <emmintrin.h>

#include "decoder/dsp/block_kernels.h"
#include "decoder/dsp/idct_constants.h"

namespace nubra::dsp::sse2 {

namespace {

struct RowConstants {
  __m128i evenX04[4], evenX26[4], oddX15[4], oddX37[4];
  __m128i rounders[8];
};

// The row tables regrouped for multiply-add: for lanes (A0, A1, A2, A3) the coefficient pairs of (x0, x4) and
// (x2, x6), for (B0, B1, B2, B3) those of (x1, x5) and (x3, x7).
RowConstants makeRowConstants() {
  RowConstants c;
  for (int t = 0; t < 4; ++t) {
    const std::int16_t* w = idct::kRowTables[t];
    c.evenX04[t] = _mm_setr_epi16(w[0], w[1], w[2], w[3], w[8], w[9], w[10], w[11]);
    c.evenX26[t] = _mm_setr_epi16(w[4], w[5], w[6], w[7], w[12], w[13], w[14], w[15]);
    c.oddX15[t] = _mm_setr_epi16(w[16], w[17], w[18], w[19], w[24], w[25], w[26], w[27]);
    c.oddX37[t] = _mm_setr_epi16(w[20], w[21], w[22], w[23], w[28], w[29], w[30], w[31]);
  }
  for (int row = 0; row < 8; ++row) {
    c.rounders[row] = _mm_set1_epi32(idct::kRowRounders[row]);
  }
  return c;
}

const RowConstants& rowConstants() {
  static const RowConstants constants = makeRowConstants();
  return constants;
}

// One row: x holds x0..x7. Interleaving the halves gives the pairs (x0, x4), (x1, x5), (x2, x6), (x3, x7) as
// 32-bit lanes, each then spread over the register for its multiply-add.
__m128i rowPass(const RowConstants& c, __m128i x, int row) {
  const int t = idct::kRowTableOfRow[row];
  const __m128i pairs = _mm_unpacklo_epi16(x, _mm_unpackhi_epi64(x, x));
  const __m128i x04 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i x15 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128i x26 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128i x37 = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3));
  __m128i a = _mm_add_epi32(_mm_madd_epi16(x04, c.evenX04[t]), _mm_madd_epi16(x26, c.evenX26[t]));
  a = _mm_add_epi32(a, c.rounders[row]);
  const __m128i b = _mm_add_epi32(_mm_madd_epi16(x15, c.oddX15[t]), _mm_madd_epi16(x37, c.oddX37[t]));
  const __m128i sum = _mm_srai_epi32(_mm_add_epi32(a, b), idct::kRowShift);  // y0 y1 y2 y3
  __m128i diff = _mm_srai_epi32(_mm_sub_epi32(a, b), idct::kRowShift);       // y7 y6 y5 y4
  diff = _mm_shuffle_epi32(diff, _MM_SHUFFLE(0, 1, 2, 3));                   // y4 y5 y6 y7
  return _mm_packs_epi32(sum, diff);
}

__m128i hi(__m128i a, std::int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }

// The last step of the column pass: the even parts a0..a3 and the odd parts b0..b3 give the eight output rows.
void columnOutputs(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i b0, __m128i b1, __m128i b2, __m128i b3,
                   __m128i out[8]) {
  out[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), idct::kColumnShift);
  out[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), idct::kColumnShift);
  out[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), idct::kColumnShift);
  out[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), idct::kColumnShift);
  out[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), idct::kColumnShift);
  out[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), idct::kColumnShift);
  out[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), idct::kColumnShift);
  out[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), idct::kColumnShift);
}

// Column pass over the eight rows of the intermediate block; out receives the eight output rows.
void columnPass(const __m128i x[8], __m128i out[8]) {
  const __m128i tp17 = _mm_adds_epi16(x[1], hi(x[7], idct::kT1));
  const __m128i tm17 = _mm_subs_epi16(hi(x[1], idct::kT1), x[7]);
  const __m128i tp35 = _mm_adds_epi16(_mm_adds_epi16(hi(x[5], idct::kT3), x[3]), x[5]);
  const __m128i tm35 = _mm_subs_epi16(_mm_adds_epi16(hi(x[3], idct::kT3), x[3]), x[5]);
  const __m128i b0 = _mm_adds_epi16(tp17, tp35);
  const __m128i b3 = _mm_subs_epi16(tm17, tm35);
  const __m128i t1 = _mm_subs_epi16(tp17, tp35);
  const __m128i t2 = _mm_adds_epi16(tm17, tm35);
  const __m128i u = hi(_mm_adds_epi16(t1, t2), idct::kC4);
  const __m128i b1 = _mm_adds_epi16(u, u);
  const __m128i v = hi(_mm_subs_epi16(t1, t2), idct::kC4);
  const __m128i b2 = _mm_adds_epi16(v, v);
  const __m128i tm26 = _mm_subs_epi16(hi(x[2], idct::kT2), x[6]);
  const __m128i tp26 = _mm_adds_epi16(hi(x[6], idct::kT2), x[2]);
  const __m128i tp04 = _mm_adds_epi16(x[0], x[4]);
  const __m128i tm04 = _mm_subs_epi16(x[0], x[4]);
  const __m128i a0 = _mm_adds_epi16(tp04, tp26);
  const __m128i a3 = _mm_subs_epi16(tp04, tp26);
  const __m128i a1 = _mm_adds_epi16(tm04, tm26);
  const __m128i a2 = _mm_subs_epi16(tm04, tm26);
  columnOutputs(a0, a1, a2, a3, b0, b1, b2, b3, out);
}

// The row pass of an empty row leaves only its rounder, shifted: rows 1 and 2 give 1 in every lane, rows 3..7
// give 0 (the pack cannot saturate values this small).
constexpr std::int16_t emptyRow(int row) {
  return static_cast<std::int16_t>(idct::kRowRounders[row] >> idct::kRowShift);
}
static_assert(emptyRow(3) == 0 && emptyRow(4) == 0 && emptyRow(5) == 0 && emptyRow(6) == 0 && emptyRow(7) == 0,
              "the column pass of a block with rows 1..7 empty takes rows 3..7 as zero");

// The column pass's 16-bit steps on one lane, for the terms that rows 1 and 2 alone decide.
constexpr std::int16_t sat16(int v) { return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
constexpr std::int16_t adds(std::int16_t a, std::int16_t b) { return sat16(a + b); }
constexpr std::int16_t subs(std::int16_t a, std::int16_t b) { return sat16(a - b); }
constexpr std::int16_t hi(std::int16_t a, std::int16_t c) { return static_cast<std::int16_t>((a * c) >> 16); }

// With rows 3..7 zero the odd part b0..b3 and the row-2 terms tp26, tm26 of the column pass are constants.
struct EmptyRowTerms {
  std::int16_t b[4], tp26, tm26;
};

constexpr EmptyRowTerms emptyRowTerms() {
  const std::int16_t x1 = emptyRow(1), x2 = emptyRow(2);
  const std::int16_t tp17 = x1, tm17 = hi(x1, idct::kT1);  // x7 = 0
  const std::int16_t tp35 = 0, tm35 = 0;                   // x3 = x5 = 0
  const std::int16_t t1 = subs(tp17, tp35), t2 = adds(tm17, tm35);
  const std::int16_t u = hi(adds(t1, t2), idct::kC4), v = hi(subs(t1, t2), idct::kC4);
  return {{adds(tp17, tp35), adds(u, u), adds(v, v), subs(tm17, tm35)}, x2, hi(x2, idct::kT2)};
}

// The column pass of a block whose rows 1..7 are empty, from the row pass of row 0 alone; the same steps as
// columnPass with the constant terms folded in.
void columnPassRowZero(__m128i x0, __m128i out[8]) {
  constexpr EmptyRowTerms k = emptyRowTerms();
  const __m128i a0 = _mm_adds_epi16(x0, _mm_set1_epi16(k.tp26));
  const __m128i a3 = _mm_subs_epi16(x0, _mm_set1_epi16(k.tp26));
  const __m128i a1 = _mm_adds_epi16(x0, _mm_set1_epi16(k.tm26));
  const __m128i a2 = _mm_subs_epi16(x0, _mm_set1_epi16(k.tm26));
  const __m128i b0 = _mm_set1_epi16(k.b[0]), b1 = _mm_set1_epi16(k.b[1]);
  const __m128i b2 = _mm_set1_epi16(k.b[2]), b3 = _mm_set1_epi16(k.b[3]);
  columnOutputs(a0, a1, a2, a3, b0, b1, b2, b3, out);
}

// The column pass of a block whose rows 4..7 are empty (their row pass gives 0): the steps of columnPass with
// those terms left out, which a saturating sum or difference with 0 and the high half of 0 times a constant
// leave exactly as they are.
void columnPassFirstFour(const __m128i x[4], __m128i out[8]) {
  const __m128i tp17 = x[1];
  const __m128i tm17 = hi(x[1], idct::kT1);
  const __m128i tp35 = x[3];
  const __m128i tm35 = _mm_adds_epi16(hi(x[3], idct::kT3), x[3]);
  const __m128i b0 = _mm_adds_epi16(tp17, tp35);
  const __m128i b3 = _mm_subs_epi16(tm17, tm35);
  const __m128i t1 = _mm_subs_epi16(tp17, tp35);
  const __m128i t2 = _mm_adds_epi16(tm17, tm35);
  const __m128i u = hi(_mm_adds_epi16(t1, t2), idct::kC4);
  const __m128i b1 = _mm_adds_epi16(u, u);
  const __m128i v = hi(_mm_subs_epi16(t1, t2), idct::kC4);
  const __m128i b2 = _mm_adds_epi16(v, v);
  const __m128i tm26 = hi(x[2], idct::kT2);
  const __m128i tp26 = x[2];
  const __m128i a0 = _mm_adds_epi16(x[0], tp26);
  const __m128i a3 = _mm_subs_epi16(x[0], tp26);
  const __m128i a1 = _mm_adds_epi16(x[0], tm26);
  const __m128i a2 = _mm_subs_epi16(x[0], tm26);
  columnOutputs(a0, a1, a2, a3, b0, b1, b2, b3, out);
}

bool allZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

// Blocks whose rows 1..7 are all empty (intra blocks without AC coefficients, many inter blocks) are so common
// that they take a branch of their own; so do blocks whose rows 4..7 are empty (most coded inter blocks, whose
// few coefficients lie early in the scan), and blocks whose rows 1..6 are empty (with MPEG quantisation, the
// mismatch control often sets the last coefficient of such blocks): their empty rows' results are known. Any
// other empty row still goes through the row pass: a test per row mispredicts more often than it saves work.
void transform(const std::int16_t* block, __m128i out[8]) {
  const RowConstants& c = rowConstants();
  __m128i in[8];
  for (int row = 0; row < 8; ++row) in[row] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * row));
  const __m128i rows123 = _mm_or_si128(_mm_or_si128(in[1], in[2]), in[3]);
  const __m128i rows456 = _mm_or_si128(_mm_or_si128(in[4], in[5]), in[6]);
  __m128i rows[8];
  if (allZero(_mm_or_si128(rows456, in[7]))) {
    if (allZero(rows123)) {
      columnPassRowZero(rowPass(c, in[0], 0), out);
      return;
    }
    for (int row = 0; row < 4; ++row) rows[row] = rowPass(c, in[row], row);
    columnPassFirstFour(rows, out);
    return;
  }
  if (allZero(_mm_or_si128(rows123, rows456))) {
    rows[0] = rowPass(c, in[0], 0);
    for (int row = 1; row < 7; ++row) rows[row] = _mm_set1_epi16(emptyRow(row));
    rows[7] = rowPass(c, in[7], 7);
  } else {
    for (int row = 0; row < 8; ++row) rows[row] = rowPass(c, in[row], row);
  }
  columnPass(rows, out);
}

}  // namespace

// Eight stores written out: as a loop, the compiler recognises a memset and emits a string store, whose start-up
// costs several times the stores themselves on a block this small.
void clearBlock(std::int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  __m128i* rows = reinterpret_cast<__m128i*>(block);
  _mm_storeu_si128(rows, zero);
  _mm_storeu_si128(rows + 1, zero);
  _mm_storeu_si128(rows + 2, zero);
  _mm_storeu_si128(rows + 3, zero);
  _mm_storeu_si128(rows + 4, zero);
  _mm_storeu_si128(rows + 5, zero);
  _mm_storeu_si128(rows + 6, zero);
  _mm_storeu_si128(rows + 7, zero);
}

void addBlockClip(const std::int16_t* block, std::uint8_t* dst, int stride) {
  const __m128i zero = _mm_setzero_si128();
  for (int row = 0; row < 8; ++row) {
    const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
    const __m128i residual = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * row));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(_mm_adds_epi16(samples, residual), zero));
    dst += stride;
  }
}

void idctExact(std::int16_t* block) {
  __m128i out[8];
  transform(block, out);
  for (int row = 0; row < 8; ++row) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * row), out[row]);
  }
}

namespace {

void putRows(const __m128i out[8], std::uint8_t* dst, int stride) {
  for (int row = 0; row < 8; row += 2) {
    const __m128i packed = _mm_packus_epi16(out[row], out[row + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_srli_si128(packed, 8));
    dst += 2 * stride;
  }
}

}  // namespace

void idctPut(const std::int16_t* block, std::uint8_t* dst, int stride) {
  __m128i out[8];
  transform(block, out);
  putRows(out, dst, stride);
}

void idctAdd(const std::int16_t* block, std::uint8_t* dst, int stride) {
  __m128i out[8];
  transform(block, out);
  const __m128i zero = _mm_setzero_si128();
  for (int row = 0; row < 8; ++row) {
    const __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(_mm_adds_epi16(samples, out[row]), zero));
    dst += stride;
  }
}

// Row 0 holding only its DC gives the same value in every lane: the DC's weight is alike for all outputs.
static_assert(idct::kRowTables[0][0] == idct::kRowTables[0][2] && idct::kRowTables[0][0] == idct::kRowTables[0][8] &&
              idct::kRowTables[0][0] == idct::kRowTables[0][10]);

void idctPutDc(std::int16_t dc, std::uint8_t* dst, int stride) {
  // The row pass in 32 bits (|weight * dc| < 2^30, so nothing wraps), saturated as the pack saturates.
  const int row = (idct::kRowTables[0][0] * dc + idct::kRowRounders[0]) >> idct::kRowShift;
  // Every output row of columnPassRowZero is one value across its lanes: lane r of one register holds row r's
  // value instead, through the same saturating steps (a difference with a constant taken as the sum with its
  // negation, which the constants' small size makes exact).
  constexpr EmptyRowTerms k = emptyRowTerms();
  static_assert(k.tp26 > -32768 && k.tm26 > -32768 && k.b[0] > -32768 && k.b[1] > -32768 && k.b[2] > -32768 &&
                k.b[3] > -32768);
  const __m128i evenTerms =
      _mm_setr_epi16(k.tp26, k.tm26, static_cast<std::int16_t>(-k.tm26), static_cast<std::int16_t>(-k.tp26),
                     static_cast<std::int16_t>(-k.tp26), static_cast<std::int16_t>(-k.tm26), k.tm26, k.tp26);
  const __m128i oddTerms = _mm_setr_epi16(k.b[0], k.b[1], k.b[2], k.b[3], static_cast<std::int16_t>(-k.b[3]),
                                          static_cast<std::int16_t>(-k.b[2]), static_cast<std::int16_t>(-k.b[1]),
                                          static_cast<std::int16_t>(-k.b[0]));
  const __m128i a = _mm_adds_epi16(_mm_set1_epi16(sat16(row)), evenTerms);
  const __m128i values = _mm_srai_epi16(_mm_adds_epi16(a, oddTerms), idct::kColumnShift);
  // Row r's sample in byte r, then spread: each byte doubled, each pair doubled, each quad doubled, so that a
  // register holds two rows of eight.
  const __m128i bytes = _mm_packus_epi16(values, values);
  const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
  const __m128i quads0123 = _mm_unpacklo_epi16(pairs, pairs);
  const __m128i quads4567 = _mm_unpackhi_epi16(pairs, pairs);
  const __m128i rows[4] = {_mm_unpacklo_epi32(quads0123, quads0123), _mm_unpackhi_epi32(quads0123, quads0123),
                           _mm_unpacklo_epi32(quads4567, quads4567), _mm_unpackhi_epi32(quads4567, quads4567)};
  for (const __m128i& twoRows : rows) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), twoRows);
    _mm_storeh_pd(reinterpret_cast<double*>(dst + stride), _mm_castsi128_pd(twoRows));
    dst += 2 * stride;
  }
}

// The weight matrix * quantiser * 2 fits 16 bits for the values streams carry (at most 255 * 62), so every product
// with a 16-bit level is an exact 32-bit value, made from the low and high halves of the 16x16 multiplies. Other
// matrices and quantisers take the portable member.
void dequantMpegIntra(const std::int32_t* matrix, std::int16_t* block, int quantiser) {
  const __m128i zero = _mm_setzero_si128();
  __m128i weights[8];
  __m128i outside = _mm_setzero_si128();
  for (int i = 0; i < 8; ++i) {
    // Saturating packs keep every entry above 255 or below 0 outside 0..255.
    weights[i] = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(matrix + 8 * i)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(matrix + 8 * i + 4)));
    outside = _mm_or_si128(
        outside, _mm_or_si128(_mm_cmpgt_epi16(weights[i], _mm_set1_epi16(255)), _mm_cmplt_epi16(weights[i], zero)));
  }
  if (quantiser < 1 || quantiser > 31 || _mm_movemask_epi8(outside) != 0) {
    portable::dequantMpegIntra(matrix, block, quantiser);
    return;
  }
  const __m128i scale = _mm_set1_epi16(static_cast<std::int16_t>(2 * quantiser));
  const __m128i fifteen = _mm_set1_epi32(15);
  // Lane 0 of the first row is the DC: neither changed nor counted in the parity.
  const __m128i acLanes = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
  __m128i parity = zero;
  for (int i = 0; i < 8; ++i) {
    const __m128i w = _mm_mullo_epi16(weights[i], scale);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    const __m128i low = _mm_mullo_epi16(x, w);
    const __m128i high = _mm_mulhi_epi16(x, w);
    __m128i p0 = _mm_unpacklo_epi16(low, high);
    __m128i p1 = _mm_unpackhi_epi16(low, high);
    // Division by 16 toward zero: negative products take a bias of 15 first.
    p0 = _mm_srai_epi32(_mm_add_epi32(p0, _mm_and_si128(_mm_srai_epi32(p0, 31), fifteen)), 4);
    p1 = _mm_srai_epi32(_mm_add_epi32(p1, _mm_and_si128(_mm_srai_epi32(p1, 31), fifteen)), 4);
    // The low 16 bits of each quotient, sign-extended, so that the pack below cuts instead of saturating.
    p0 = _mm_srai_epi32(_mm_slli_epi32(p0, 16), 16);
    p1 = _mm_srai_epi32(_mm_slli_epi32(p1, 16), 16);
    __m128i v = _mm_packs_epi32(p0, p1);
    if (i == 0) v = _mm_or_si128(_mm_and_si128(v, acLanes), _mm_andnot_si128(acLanes, x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), v);
    parity = _mm_xor_si128(parity, i == 0 ? _mm_and_si128(v, acLanes) : v);
  }
  // The exclusive or of the 63 values is even when an even number of the eight parity lanes have their low bit
  // set: those lanes become all ones, one byte each after the pack, one bit each in the mask.
  const __m128i one = _mm_set1_epi16(1);
  const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(parity, one), one);
  const int lanes = _mm_movemask_epi8(_mm_packs_epi16(odd, zero)) & 0xFF;
  if ((__builtin_popcount(static_cast<unsigned>(lanes)) & 1) == 0) block[63] = static_cast<std::int16_t>(block[63] ^ 1);
}

// The result is cut to 16 bits, so everything is computed modulo 2^16: the low half of the 16-bit product, and
// the rounding term added or taken away in 16-bit lanes; lane 0 of the first row is put back when first is 1.
void dequantH263(std::int16_t* block, int quantiser, int first) {
  const int oddQuantiser = (quantiser & 1) ? quantiser : quantiser - 1;
  const __m128i step = _mm_set1_epi16(static_cast<std::int16_t>(static_cast<std::uint16_t>(2 * quantiser)));
  const __m128i odd = _mm_set1_epi16(static_cast<std::int16_t>(static_cast<std::uint16_t>(oddQuantiser)));
  const __m128i zero = _mm_setzero_si128();
  const std::int16_t dc = block[0];
  for (int row = 0; row < 8; ++row) {
    __m128i* p = reinterpret_cast<__m128i*>(block + 8 * row);
    const __m128i level = _mm_loadu_si128(p);
    const __m128i up = _mm_and_si128(_mm_cmpgt_epi16(level, zero), odd);
    const __m128i down = _mm_and_si128(_mm_cmplt_epi16(level, zero), odd);
    _mm_storeu_si128(p, _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(level, step), up), down));
  }
  if (first > 0) block[0] = dc;
}

}  // namespace nubra::dsp::sse2

#endif  // __SSE2__
