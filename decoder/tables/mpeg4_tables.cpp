/*
 * Turns the generated text rows into the lookup arrays the decoder indexes with upcoming stream
 * bits, plus scans, matrices and DC scalers. Each public function builds its table on the first
 * call and returns the same object afterwards. The variable-length code tables all go through
 * fillCode, which spreads a code over every index that begins with it. A row of unexpected shape
 * ends in badTable, whose exception leaves the function's static unset, so the next call tries the
 * build again.
 */
#include "decoder/tables/mpeg4_tables.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "decoder/tables/generated/mpeg4_dc_scaler.h"
#include "decoder/tables/generated/mpeg4_dc_size_chroma.h"
#include "decoder/tables/generated/mpeg4_dc_size_luma.h"
#include "decoder/tables/generated/mpeg4_mvd.h"
#include "decoder/tables/generated/mpeg4_quant_matrices.h"
#include "decoder/tables/generated/mpeg4_rvlc_inter.h"
#include "decoder/tables/generated/mpeg4_rvlc_intra.h"
#include "decoder/tables/generated/mpeg4_scans.h"
#include "decoder/tables/generated/mpeg4_tcoef_inter.h"
#include "decoder/tables/generated/mpeg4_tcoef_inter_lmax_rmax.h"
#include "decoder/tables/generated/mpeg4_tcoef_intra.h"
#include "decoder/tables/generated/mpeg4_tcoef_intra_lmax_rmax.h"

namespace nubra::tables {

namespace {

// A table row that the code does not expect means the data files and the decoder disagree: a build fault,
// reported on first use rather than decoded wrongly.
[[noreturn]] void badTable(std::string_view what) {
  throw std::logic_error(std::string("decoder table: ") + std::string(what));
}

// Returns a reference into the table's own rows, so it lives as long as they do. The first row
// with the name wins, and a missing name throws.
const TableRow& rowNamed(const RowTable& table, std::string_view name) {
  for (const TableRow& row : table.rows) {
    if (row.key == name) return row;
  }
  badTable(name);
}

// Fills every index whose leading bits are the code, so that one lookup of lookBits bits finds the
// entry whatever follows the code. With a 12-bit window, a 3-bit code of value 3 gives first = 3
// << 9 = 1536 and count = 512, filling 1536 to 2047. Where codes overlap, the later row wins.
template <typename Entry, std::size_t N>
void fillCode(std::array<Entry, N>& codes, int lookBits, std::string_view key, const Entry& entry) {
  const int length = codeLength(key);
  // Must come before the shifts: a longer code would make their count negative, which is
  // undefined.
  if (length > lookBits) badTable(key);
  const std::uint32_t first = codeBits(key) << (lookBits - length);
  const std::uint32_t count = 1u << (lookBits - length);
  if (first + count > N) badTable(key);
  for (std::uint32_t i = 0; i < count; ++i) {
    codes[first + i] = entry;
  }
}

template <std::size_t N>
void fillCoefficientCodes(std::array<CoefficientCode, N>& codes, int lookBits, const RowTable& table) {
  for (const TableRow& row : table.rows) {
    CoefficientCode code;
    code.length = static_cast<std::uint8_t>(codeLength(row.key));
    // A tagged row is the escape code: it carries no last, run and level, so its values are not
    // read.
    if (!row.tag.empty()) {
      code.escape = true;
    } else {
      const auto v = table.values(row);
      if (v.size() != 3) badTable(row.key);
      code.last = static_cast<std::uint8_t>(v[0]);
      code.run = static_cast<std::uint8_t>(v[1]);
      code.level = static_cast<std::uint8_t>(v[2]);
    }
    fillCode(codes, lookBits, row.key, code);
  }
}

// Packs an entry into 16 bits: length in bits 0-3, last in bit 4, run in bits 5-10, level in bits
// 11-15. Length 4, last 0, run 2, level 1 gives 4 + 64 + 2048 = 2116.
std::uint16_t packCode(const CoefficientCode& code) {
  // A field too wide would spill into its neighbour. Level 0 is accepted only for escapes and for
  // entries of length 0, the indices no code reaches.
  if (code.length > 15 || code.run > 63 || code.level > 31 || (!code.escape && code.length != 0 && code.level == 0)) {
    badTable("a coefficient code beyond the packed form");
  }
  const unsigned level = code.escape ? packed_code::kEscapeLevel : code.level;
  return static_cast<std::uint16_t>(code.length | code.last << 4 | code.run << 5 | level << 11);
}

CoefficientTable buildCoefficients(const RowTable& codes, const RowTable& limits) {
  CoefficientTable table{};
  fillCoefficientCodes(table.codes, CoefficientTable::kLookBits, codes);
  // Runs after all codes are in place, so packed matches codes index for index.
  for (std::size_t i = 0; i < table.codes.size(); ++i) table.packed[i] = packCode(table.codes[i]);
  // Marks the combinations without a row as -1, which stays distinct from a listed maximum of 0.
  for (auto& r : table.rmax) r.fill(-1);
  for (const TableRow& row : limits.rows) {
    const auto v = limits.values(row);  // last, index, value
    if (v.size() != 3 || v[0] < 0 || v[0] > 1) badTable(row.key);
    if (row.key == "LMAX" && v[1] >= 0 && v[1] < 64) {
      table.lmax[v[0]][v[1]] = static_cast<std::uint8_t>(v[2]);
    } else if (row.key == "RMAX" && v[1] >= 0 && v[1] < 128) {
      table.rmax[v[0]][v[1]] = static_cast<std::int8_t>(v[2]);
    } else {
      badTable(row.key);
    }
  }
  return table;
}

// For tables with a single value per code. The code length is stored beside the value, since the
// index alone does not tell how many of the looked-up bits belong to the code.
template <typename Table>
Table buildValueCodes(const RowTable& source) {
  Table table{};
  for (const TableRow& row : source.rows) {
    const auto v = source.values(row);
    if (v.size() != 1) badTable(row.key);
    fillCode(table.codes, Table::kLookBits, row.key,
             ValueCode{static_cast<std::int8_t>(v[0]), static_cast<std::uint8_t>(codeLength(row.key))});
  }
  return table;
}

Scan scanNamed(std::string_view name) {
  const TableRow& row = rowNamed(source::mpeg4_scans, name);
  const auto v = source::mpeg4_scans.values(row);
  if (v.size() != 64) badTable(name);
  Scan scan{};
  for (int i = 0; i < 64; ++i) scan[i] = static_cast<std::uint8_t>(v[i]);
  return scan;
}

std::array<std::int32_t, 64> matrixNamed(std::string_view name) {
  const TableRow& row = rowNamed(source::mpeg4_quant_matrices, name);
  const auto v = source::mpeg4_quant_matrices.values(row);
  if (v.size() != 64) badTable(name);
  std::array<std::int32_t, 64> matrix{};
  for (int i = 0; i < 64; ++i) matrix[i] = v[i];
  return matrix;
}

}  // namespace

const Scans& scans() {
  // The initialisers are positional, so their order must follow the members of Scans.
  static const Scans table{scanNamed("zigzag"), scanNamed("alternate_horizontal"), scanNamed("alternate_vertical")};
  return table;
}

const DefaultMatrices& defaultMatrices() {
  static const DefaultMatrices table{matrixNamed("intra"), matrixNamed("non_intra")};
  return table;
}

const DcScalers& dcScalers() {
  // Indexed directly by quantiser, 1 to 31; entry 0 belongs to no row and stays zero.
  static const DcScalers table = [] {
    DcScalers t{};
    for (const TableRow& row : source::mpeg4_dc_scaler.rows) {
      const auto v = source::mpeg4_dc_scaler.values(row);  // the key is the quantiser
      // A key that is not a number makes std::stoi throw std::invalid_argument, which is also a
      // std::logic_error, as thrown by badTable.
      const int quantiser = std::stoi(std::string(row.key));
      if (v.size() != 2 || quantiser < 1 || quantiser > 31) badTable(row.key);
      t.luma[quantiser] = static_cast<std::uint8_t>(v[0]);
      t.chroma[quantiser] = static_cast<std::uint8_t>(v[1]);
    }
    return t;
  }();
  return table;
}

const CoefficientTable& intraCoefficients() {
  // The table is never deleted, so the returned reference stays valid even while other static
  // objects are destroyed at exit.
  static const auto* table =
      new CoefficientTable(buildCoefficients(source::mpeg4_tcoef_intra, source::mpeg4_tcoef_intra_lmax_rmax));
  return *table;
}

const CoefficientTable& interCoefficients() {
  static const auto* table =
      new CoefficientTable(buildCoefficients(source::mpeg4_tcoef_inter, source::mpeg4_tcoef_inter_lmax_rmax));
  return *table;
}

// Reversible tables get only the code entries: no packed form is built and no LMAX or RMAX rows
// are read.
const ReversibleTable& reversibleIntraCoefficients() {
  static const auto* table = [] {
    auto* t = new ReversibleTable{};
    fillCoefficientCodes(t->codes, ReversibleTable::kLookBits, source::mpeg4_rvlc_intra);
    return t;
  }();
  return *table;
}

const ReversibleTable& reversibleInterCoefficients() {
  static const auto* table = [] {
    auto* t = new ReversibleTable{};
    fillCoefficientCodes(t->codes, ReversibleTable::kLookBits, source::mpeg4_rvlc_inter);
    return t;
  }();
  return *table;
}

const MotionCodeTable& motionCodes() {
  static const auto* table = new MotionCodeTable(buildValueCodes<MotionCodeTable>(source::mpeg4_mvd));
  return *table;
}

const DcSizeTable& dcSizeLuma() {
  static const auto* table = new DcSizeTable(buildValueCodes<DcSizeTable>(source::mpeg4_dc_size_luma));
  return *table;
}

const DcSizeTable& dcSizeChroma() {
  static const auto* table = new DcSizeTable(buildValueCodes<DcSizeTable>(source::mpeg4_dc_size_chroma));
  return *table;
}

}  // namespace nubra::tables
