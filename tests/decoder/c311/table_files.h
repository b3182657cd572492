// Test-only reader of the code-table data files, so that tests take code words from the tables themselves.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nubra::c311::testing {

// The data rows of a table file (comments and the fields line left out), each split into words.
inline std::vector<std::vector<std::string>> readTableRows(const std::string& name) {
  std::ifstream in(std::string(PEMU_C311_TABLE_DIR) + "/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty() && row[0] != "fields:" && row[0][0] != '#') rows.push_back(row);
  }
  return rows;
}

// The code word of the first row whose value columns (after the code) start with `values`.
inline std::string codeFor(const std::string& table, const std::vector<std::string>& values) {
  for (const auto& row : readTableRows(table)) {
    if (row.size() < values.size() + 1) continue;
    bool match = true;
    for (size_t i = 0; i < values.size(); ++i) match = match && row[i + 1] == values[i];
    if (match) return row[0];
  }
  return {};
}

}  // namespace nubra::c311::testing
