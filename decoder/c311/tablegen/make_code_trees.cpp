// Build-time generator of the codec-311 code trees: reads the code tables (one code word per line, first bit
// first) and writes a C++ source that defines the trees declared in decoder/c311/code_trees.h.
//
//   make_code_trees TABLE_DIR OUTPUT.cpp
//
// Every table is checked while the tree is built: code words must be bit strings, prefix-free and (except where
// a table is known to leave code space unused) fill their code space, and leaf values must fit their fields.
// Any violation stops the build with a message, so a damaged table never turns into a silently wrong tree.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr unsigned kFirstLevelBits = 6;
constexpr unsigned kMaxLevelBits = 6;
constexpr uint32_t kLinkThreshold = 0x10000;

struct Table {
  std::string name;
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

Table readTable(const std::string& dir, const std::string& name) {
  std::ifstream in(dir + "/" + name);
  if (!in) fail("cannot open " + dir + "/" + name);
  Table table;
  table.name = name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    if (columns.empty()) continue;
    if (columns[0] == "fields:") {
      table.fields.assign(columns.begin() + 1, columns.end());
      continue;
    }
    table.rows.push_back(columns);
  }
  if (table.rows.empty()) fail(name + ": no rows");
  return table;
}

int toInt(const Table& table, const std::string& text) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size()) fail(table.name + ": not a number: " + text);
  return value;
}

// One code word and the leaf it ends in (the leaf word still lacks the length, which depends on the level).
struct Code {
  std::string bits;
  uint32_t leaf;  // value (value trees) or record index
};

// Builds the level structure. Leaves of value trees get length * 1024 added; leaves of record trees leave the
// length to the record (recorded through setLength).
class TreeBuilder {
 public:
  TreeBuilder(std::string name, bool valueLeaves) : name_(std::move(name)), valueLeaves_(valueLeaves) {}

  // setLength(recordIndex, length) is called for record leaves; holeLeaf(levelBits) gives the leaf word for
  // unused code space (record trees only) or fails.
  template <class SetLength, class HoleLeaf>
  std::vector<uint32_t> build(const std::vector<Code>& codes, SetLength setLength, HoleLeaf holeLeaf) {
    for (const Code& code : codes) {
      if (code.bits.empty() || code.bits.find_first_not_of("01") != std::string::npos)
        fail(name_ + ": bad code word '" + code.bits + "'");
    }
    entries_.clear();
    buildLevel(codes, 0, kFirstLevelBits, setLength, holeLeaf);
    if (entries_.size() >= kLinkThreshold) fail(name_ + ": tree too large");
    return entries_;
  }

 private:
  template <class SetLength, class HoleLeaf>
  void buildLevel(const std::vector<Code>& codes, size_t depth, unsigned bits, SetLength& setLength,
                  HoleLeaf& holeLeaf) {
    const size_t base = entries_.size();
    const size_t count = size_t{1} << bits;
    entries_.resize(base + count, 0);
    std::vector<bool> filled(count, false);
    std::map<uint32_t, std::vector<Code>> deeper;
    for (const Code& code : codes) {
      const std::string rest = code.bits.substr(depth);
      if (rest.size() <= bits) {
        const uint32_t first = static_cast<uint32_t>(std::stoul(rest, nullptr, 2)) << (bits - rest.size());
        const uint32_t span = uint32_t{1} << (bits - rest.size());
        uint32_t word = code.leaf;
        if (valueLeaves_) {
          if (code.leaf >= 1024) fail(name_ + ": value above 1023");
          word = static_cast<uint32_t>(rest.size()) * 1024 + code.leaf;
        } else {
          setLength(code.leaf, static_cast<int>(rest.size()));
        }
        for (uint32_t i = first; i < first + span; ++i) {
          if (filled[i]) fail(name_ + ": code words overlap at '" + code.bits + "'");
          filled[i] = true;
          entries_[base + i] = word;
        }
      } else {
        deeper[static_cast<uint32_t>(std::stoul(rest.substr(0, bits), nullptr, 2))].push_back(code);
      }
    }
    for (auto& [index, group] : deeper) {
      if (filled[index]) fail(name_ + ": a code word is the prefix of another ('" + group[0].bits + "')");
      filled[index] = true;
      size_t longest = 0;
      for (const Code& code : group) longest = std::max(longest, code.bits.size() - depth - bits);
      const unsigned childBits = static_cast<unsigned>(std::min<size_t>(longest, kMaxLevelBits));
      const size_t childBase = entries_.size();
      if (childBase - base >= kLinkThreshold) fail(name_ + ": link offset too large");
      entries_[base + index] = (uint32_t{childBits} << 16) | static_cast<uint32_t>(childBase - base);
      buildLevel(group, depth + bits, childBits, setLength, holeLeaf);
    }
    for (size_t i = 0; i < count; ++i) {
      if (!filled[i]) entries_[base + i] = holeLeaf(bits);
    }
  }

  std::string name_;
  bool valueLeaves_;
  std::vector<uint32_t> entries_;
};

void writeEntries(std::ostream& out, const std::string& symbol, const std::vector<uint32_t>& entries) {
  out << "constexpr uint32_t " << symbol << "[" << entries.size() << "] = {";
  for (size_t i = 0; i < entries.size(); ++i)
    out << (i % 8 == 0 ? "\n    " : " ") << "0x" << std::hex << entries[i] << std::dec << "u,";
  out << "\n};\n\n";
}

// Value trees: macroblock type, coded-block pattern, DC (with the 8 escape bits expanded into 256 leaves).
std::string valueTree(std::ostream& out, const Table& table, const std::string& symbol) {
  std::vector<Code> codes;
  for (const auto& row : table.rows) {
    if (row.size() >= 3 && row[1] == "ESC") {
      if (row[2] != "magnitude8") fail(table.name + ": unknown escape " + row[2]);
      for (uint32_t magnitude = 0; magnitude < 256; ++magnitude) {
        std::string suffix;
        for (int bit = 7; bit >= 0; --bit) suffix += ((magnitude >> bit) & 1) ? '1' : '0';
        codes.push_back({row[0] + suffix, magnitude});
      }
      continue;
    }
    if (row.size() < 2) fail(table.name + ": short row");
    const int value = toInt(table, row[1]);
    if (value < 0) fail(table.name + ": negative value");
    codes.push_back({row[0], static_cast<uint32_t>(value)});
  }
  TreeBuilder builder(table.name, true);
  const auto entries = builder.build(
      codes, [](uint32_t, int) {},
      [&](unsigned) -> uint32_t { fail(table.name + ": the code does not fill its code space"); });
  writeEntries(out, symbol, entries);
  return "{" + symbol + ", " + std::to_string(entries.size()) + "}";
}

std::string coefLimits(std::ostream& out, const Table& table, const std::string& symbol) {
  int lmax[2][64] = {};
  int rmax[2][64];
  for (auto& side : rmax)
    for (int& value : side) value = -1;
  for (const auto& row : table.rows) {
    if (row.size() != 4) fail(table.name + ": row of " + std::to_string(row.size()) + " columns");
    const int last = toInt(table, row[1]);
    const int index = toInt(table, row[2]);
    const int value = toInt(table, row[3]);
    if (last < 0 || last > 1 || index < 0 || index > 63) fail(table.name + ": index out of range");
    if (row[0] == "LMAX")
      lmax[last][index] = value;
    else if (row[0] == "RMAX")
      rmax[last][index] = value;
    else
      fail(table.name + ": unknown kind " + row[0]);
  }
  out << "constexpr CoefLimits " << symbol << " = {\n    {";
  for (int last = 0; last < 2; ++last) {
    out << "{";
    for (int i = 0; i < 64; ++i) out << lmax[last][i] << ",";
    out << "},";
  }
  out << "},\n    {";
  for (int last = 0; last < 2; ++last) {
    out << "{";
    for (int i = 0; i < 64; ++i) out << rmax[last][i] << ",";
    out << "},";
  }
  out << "}};\n\n";
  return symbol;
}

std::string coefTree(std::ostream& out, const Table& table, const std::string& limitsSymbol,
                     const std::string& symbol) {
  struct Record {
    int last, run, level, length;
  };
  std::vector<Record> records;
  std::vector<Code> codes;
  for (const auto& row : table.rows) {
    if (row.size() != 4 && !(row.size() == 3 && row[1] == "ESC")) fail(table.name + ": bad row");
    Record record{};
    if (row[1] == "ESC") {
      if (row[2] == "level")
        record = {0, 0, 0, 0};
      else if (row[2] == "run")
        record = {0, -1, 1, 0};
      else if (row[2] == "fixed")
        record = {0, -1, -1, 0};
      else
        fail(table.name + ": unknown escape " + row[2]);
    } else {
      record = {toInt(table, row[1]), toInt(table, row[2]), toInt(table, row[3]), 0};
      if (record.last < 0 || record.last > 1 || record.run < 0 || record.run > 63 || record.level < 1 ||
          record.level > 63)
        fail(table.name + ": event out of range");
    }
    codes.push_back({row[0], static_cast<uint32_t>(records.size())});
    records.push_back(record);
  }
  // Unused code space ends the block: an ordinary event (level 1, so never taken for an escape) whose run
  // reaches past the last coefficient.
  std::map<unsigned, uint32_t> holeRecords;
  TreeBuilder builder(table.name, false);
  const auto entries = builder.build(
      codes, [&](uint32_t index, int length) { records[index].length = length; },
      [&](unsigned bits) -> uint32_t {
        auto found = holeRecords.find(bits);
        if (found != holeRecords.end()) return found->second;
        const auto index = static_cast<uint32_t>(records.size());
        records.push_back({1, 64, 1, static_cast<int>(bits)});
        holeRecords[bits] = index;
        return index;
      });
  writeEntries(out, symbol + "Entries", entries);
  out << "constexpr CoefEventRecord " << symbol << "Events[" << records.size() << "] = {";
  for (size_t i = 0; i < records.size(); ++i)
    out << (i % 4 == 0 ? "\n    " : " ") << "{" << records[i].last << ", " << records[i].run << ", " << records[i].level
        << ", " << records[i].length << "},";
  out << "\n};\n\n";
  return "{" + symbol + "Entries, " + std::to_string(entries.size()) + ", " + symbol + "Events, " +
         std::to_string(records.size()) + ", &" + limitsSymbol + "}";
}

std::string vectorTree(std::ostream& out, const Table& table, const std::string& symbol) {
  struct Record {
    int x, y, length;
  };
  std::vector<Record> records;
  std::vector<Code> codes;
  for (const auto& row : table.rows) {
    Record record{};
    if (row.size() == 3 && row[1] == "ESC") {
      if (row[2] != "xy6") fail(table.name + ": unknown escape " + row[2]);
      record = {-128, 0, 0};
    } else if (row.size() == 3) {
      record = {toInt(table, row[1]), toInt(table, row[2]), 0};
      if (record.x < -63 || record.x > 63 || record.y < -63 || record.y > 63)
        fail(table.name + ": vector out of range");
    } else {
      fail(table.name + ": bad row");
    }
    codes.push_back({row[0], static_cast<uint32_t>(records.size())});
    records.push_back(record);
  }
  TreeBuilder builder(table.name, false);
  const auto entries = builder.build(
      codes, [&](uint32_t index, int length) { records[index].length = length; },
      [&](unsigned) -> uint32_t { fail(table.name + ": the code does not fill its code space"); });
  writeEntries(out, symbol + "Entries", entries);
  out << "constexpr VectorRecord " << symbol << "Records[" << records.size() << "] = {";
  for (size_t i = 0; i < records.size(); ++i)
    out << (i % 6 == 0 ? "\n    " : " ") << "{" << records[i].x << ", " << records[i].y << ", " << records[i].length
        << "},";
  out << "\n};\n\n";
  return "{" + symbol + "Entries, " + std::to_string(entries.size()) + ", " + symbol + "Records, " +
         std::to_string(records.size()) + "}";
}

void generate(const std::string& dir, std::ostream& out) {
  out << "// Generated by make_code_trees from decoder/tables/data. Do not edit.\n"
         "#include \"decoder/c311/code_trees.h\"\n\n"
         "namespace nubra::c311 {\n\nnamespace {\n\n";
  std::ostringstream publics;
  const std::string mbType = valueTree(out, readTable(dir, "c311_mb_type_p.txt"), "mbTypePEntries");
  const std::string cbp = valueTree(out, readTable(dir, "c311_cbp_i.txt"), "cbpIEntries");
  std::string lumaDc[2], chromaDc[2], vectors[2], lumaIntra[3], inter[3];
  for (int set = 0; set < 2; ++set) {
    const std::string s = std::to_string(set);
    lumaDc[set] = valueTree(out, readTable(dir, "c311_dc_luma_set" + s + ".txt"), "lumaDcEntries" + s);
    chromaDc[set] = valueTree(out, readTable(dir, "c311_dc_chroma_set" + s + ".txt"), "chromaDcEntries" + s);
    vectors[set] = vectorTree(out, readTable(dir, "c311_mv_set" + s + ".txt"), "vector" + s);
  }
  for (int set = 0; set < 3; ++set) {
    const std::string s = std::to_string(set);
    const std::string lumaName = "c311_coef_luma_intra_set" + s;
    const std::string interName = "c311_coef_inter_set" + s;
    const auto lumaLimits = coefLimits(out, readTable(dir, lumaName + "_lmax_rmax.txt"), "lumaIntraLimits" + s);
    lumaIntra[set] = coefTree(out, readTable(dir, lumaName + ".txt"), lumaLimits, "lumaIntra" + s);
    const auto interLimits = coefLimits(out, readTable(dir, interName + "_lmax_rmax.txt"), "interLimits" + s);
    inter[set] = coefTree(out, readTable(dir, interName + ".txt"), interLimits, "inter" + s);
  }
  out << "}  // namespace\n\n";
  out << "const ValueTree kMbTypePTree = " << mbType << ";\n";
  out << "const ValueTree kCbpITree = " << cbp << ";\n";
  out << "const ValueTree kLumaDcTrees[2] = {" << lumaDc[0] << ", " << lumaDc[1] << "};\n";
  out << "const ValueTree kChromaDcTrees[2] = {" << chromaDc[0] << ", " << chromaDc[1] << "};\n";
  out << "const CoefTree kLumaIntraCoefTrees[3] = {" << lumaIntra[0] << ", " << lumaIntra[1] << ", " << lumaIntra[2]
      << "};\n";
  out << "const CoefTree kInterCoefTrees[3] = {" << inter[0] << ", " << inter[1] << ", " << inter[2] << "};\n";
  out << "const VectorTree kVectorTrees[2] = {" << vectors[0] << ", " << vectors[1] << "};\n\n";
  out << "}  // namespace nubra::c311\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_code_trees TABLE_DIR OUTPUT.cpp\n");
    return 2;
  }
  try {
    std::ostringstream text;
    generate(argv[1], text);
    // Written only when complete, so that a failed run leaves no half source behind for the next build.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << text.str();
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_code_trees: %s\n", error.what());
    return 1;
  }
  return 0;
}
