// The rows of one code-table data file as the build turns it into C++ (see gen_table.cmake): a key (a code word
// of '0' and '1' in stream order, or a row name), an optional word tag for special codes, and integer columns.
// Decoders build their lookup tables from these rows once; the rows themselves are never searched while decoding.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace nubra::tables {

struct TableRow {
  std::string_view key;
  std::string_view tag;  // "" for ordinary rows; "ESC escape", "STUFFING", ... for special codes
  int first;             // index of the row's first integer column in the table's value array
  int count;             // number of integer columns
};

struct RowTable {
  std::span<const TableRow> rows;
  std::span<const int> allValues;

  std::span<const int> values(const TableRow& row) const {
    return allValues.subspan(static_cast<std::size_t>(row.first), static_cast<std::size_t>(row.count));
  }
};

// A code word key as an integer, first bit read as the most significant bit.
constexpr std::uint32_t codeBits(std::string_view key) {
  std::uint32_t bits = 0;
  for (char c : key) {
    bits = (bits << 1) | (c == '1' ? 1u : 0u);
  }
  return bits;
}

constexpr int codeLength(std::string_view key) { return static_cast<int>(key.size()); }

}  // namespace nubra::tables
