// Macroblock header codes, checked exhaustively against the code tables in tests/data/tables: every bit pattern
// either decodes to the one code it starts with (and consumes exactly that code) or is refused untouched.
#include "decoder/recon/macroblock_header.h"
#include "tests/decoder/support/decoder_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nubra::recon {
namespace {

// One data line of a table: the code as a string of '0' and '1', then its remaining columns. They
// stay text because a column can hold a word such as STUFFING where other rows have a number.
struct TableRow {
  std::string code;
  std::vector<std::string> fields;
};

// Blank lines, '#' lines and the "fields:" line are dropped. A file that cannot be opened records
// a failure but still returns an empty list, so callers assert on the row count before they rely
// on the rows.
std::vector<TableRow> readTable(const std::string& name) {
  std::ifstream in(std::string(PEMU_TEST_DATA_DIR) + "/tables/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<TableRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("fields:", 0) == 0) continue;
    std::istringstream items(line);
    TableRow row;
    items >> row.code;
    std::string field;
    while (items >> field) row.fields.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// The row whose code starts the `bits`-bit pattern, or null.
const TableRow* rowFor(const std::vector<TableRow>& rows, uint32_t pattern, int bits) {
  for (const TableRow& row : rows) {
    // The shift below needs length <= bits, so callers pass a pattern as wide as the longest code
    // in the table. The first match wins, which is unambiguous only while no code is the prefix of
    // another.
    const int length = int(row.code.size());
    uint32_t prefix = 0;
    for (char ch : row.code) prefix = prefix * 2 + uint32_t(ch - '0');
    // Compares only the leading bits: with bits = 9 and code "001", the pattern 001101010 shifted
    // right by 6 gives 1, which equals the prefix.
    if ((pattern >> (bits - length)) == prefix) return &row;
  }
  return nullptr;
}

using Decoder = int (*)(bitstream::BitReader&);

void checkMcbpc(const std::string& table, Decoder decode, int stuffingValue) {
  const auto rows = readTable(table);
  ASSERT_FALSE(rows.empty());
  // All 9-bit patterns. The upper eight bits fill byte 0 and the last one becomes the top bit of
  // byte 1, so pattern 1 is stored as 0x00 0xD5.
  for (uint32_t pattern = 0; pattern < 512; ++pattern) {
    // The pattern, then a marker byte so that nothing past the code is mistaken for part of it.
    const uint8_t bytes[4] = {uint8_t(pattern >> 1), uint8_t((pattern & 1) << 7 | 0x55), 0x55, 0x55};
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes, 4);
    const int value = decode(r);
    const TableRow* row = rowFor(rows, pattern, 9);
    // A pattern that starts with no code must give -1 and leave the reader where it was.
    if (!row) {
      EXPECT_EQ(value, -1) << table << " " << pattern;
      EXPECT_EQ(bitstream::bitsConsumed(r), 0);
      continue;
    }
    EXPECT_EQ(bitstream::bitsConsumed(r), int64_t(row->code.size())) << table << " " << row->code;
    // Stuffing carries no type or block pattern, so its row has no numbers to compare. The caller
    // supplies the expected value, whose low three bits must all be set.
    if (row->fields[0] == "STUFFING") {
      EXPECT_EQ(value, stuffingValue);
      EXPECT_EQ(value & 7, 7);
    } else {
      // Column 2 holds the whole value, columns 0 and 1 its parts: bits 0 to 2 and bits 4 to 5. A
      // value of 52 (0x34) splits into 4 and 3.
      EXPECT_EQ(value, std::stoi(row->fields[2])) << table << " " << row->code;
      EXPECT_EQ(value & 7, std::stoi(row->fields[0]));
      EXPECT_EQ((value >> 4) & 3, std::stoi(row->fields[1]));
    }
  }
}

TEST(NubraMacroblock, McbpcTablesExhaustive) {
  // The two tables report stuffing with different values, 7 and 255, but both give 7 under the
  // mask & 7.
  checkMcbpc("mpeg4_mcbpc_i.txt", decodeMcbpcI, 7);
  checkMcbpc("mpeg4_mcbpc_p.txt", decodeMcbpcP, 255);
}

TEST(NubraMacroblock, CbpyTableExhaustive) {
  const auto rows = readTable("mpeg4_cbpy.txt");
  ASSERT_EQ(rows.size(), 16u);
  for (uint32_t pattern = 0; pattern < 64; ++pattern) {
    for (bool intra : {true, false}) {
      // The six pattern bits sit at the top of byte 0 with a 1 bit in its lowest position: pattern
      // 63 is stored as 0xFD.
      const uint8_t bytes[2] = {uint8_t(pattern << 2 | 1), 0x55};
      bitstream::BitReader r{};
      bitstream::initBitReader(r, bytes, 2);
      const int value = decodeCbpy(r, intra);
      const TableRow* row = rowFor(rows, pattern, 6);
      if (!row) {
        EXPECT_EQ(value, -1) << pattern;
        EXPECT_EQ(bitstream::bitsConsumed(r), 0);
        continue;
      }
      // One code has two meanings: column 0 is the value for intra macroblocks, column 1 the value
      // for the others. The length consumed is the same for both.
      EXPECT_EQ(value, std::stoi(row->fields[intra ? 0 : 1])) << row->code;
      EXPECT_EQ(bitstream::bitsConsumed(r), int64_t(row->code.size()));
    }
  }
}

TEST(NubraMacroblock, DquantClampsAndFollowsTheDcRule) {
  struct Case {
    int quantiser;
    uint8_t code;  // two bits
    int expected;
    int shortHeader;
    int useIntraDcVlc;
  };
  // Codes 0 to 3 change the quantiser by -1, -2, +1 and +2, and the result is held within 1 to 31:
  // 2 with code 1 would be 0 and becomes 1, 31 with code 3 stays 31. The DC decision follows the
  // updated quantiser: 12 raised to 13 gives 0, 13 lowered to 12 gives 1.
  const Case cases[] = {{1, 0, 1, 0, 1},   {2, 1, 1, 0, 1},   {31, 3, 31, 0, 0}, {30, 2, 31, 0, 0},
                        {12, 2, 13, 0, 0}, {13, 0, 12, 0, 1}, {12, 2, 13, 1, 7}};
  for (const Case& c : cases) {
    test::DecoderSession session;
    DecoderCore& core = session.core();
    core.quantiser = c.quantiser;
    core.intraDcVlcThr = 1;
    core.shortVideoHeader = c.shortHeader;
    core.useIntraDcVlc = 7;  // stays when the short header keeps its own decision
    const uint8_t bytes[1] = {uint8_t(c.code << 6)};
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes, 1);
    applyDquant(r, core);
    EXPECT_EQ(core.quantiser, c.expected) << c.quantiser << " " << int(c.code);
    EXPECT_EQ(core.useIntraDcVlc, c.useIntraDcVlc) << c.quantiser << " " << int(c.code);
  }
}

TEST(NubraMacroblock, InterlacedInformation) {
  struct Case {
    int vopType, spriteEnable, mbType, cbp, mcsel;
    uint8_t bits;
    int dctType, fieldPrediction, top, bottom;
    int consumed;
  };
  // Flags are read in the order dct_type, field prediction, top reference, bottom reference, and
  // an absent flag takes no bit. So the leading 1 of 0b11100000 is dct_type in the third case,
  // while that of 0b10100000 in the fourth is already field prediction. Flags that are not read
  // are expected to be 0.
  const Case cases[] = {
      {0, 0, 3, 0, 0, 0b10000000, 1, 0, 0, 0, 1},  // intra: dct_type only
      {1, 0, 2, 0, 0, 0b10000000, 0, 0, 0, 0, 0},  // inter4v without coded blocks: nothing
      {1, 0, 0, 5, 0, 0b11100000, 1, 1, 1, 0, 4},  // P 16x16 coded: dct_type, field prediction, references
      {1, 0, 1, 0, 0, 0b10100000, 0, 1, 0, 1, 3},  // not coded: no dct_type
      {3, 2, 0, 0, 1, 0b10000000, 0, 0, 0, 0, 0},  // GMC macroblock: no field prediction
      {3, 2, 0, 0, 0, 0b10110000, 0, 1, 0, 1, 3},  // S-VOP without mcsel reads it
  };
  for (const Case& c : cases) {
    // A new session for each case keeps flags decoded by one case from satisfying the next.
    test::DecoderSession session;
    DecoderCore& core = session.core();
    core.vopCodingType = c.vopType;
    core.vol.spriteEnable = c.spriteEnable;
    core.mbType = c.mbType;
    core.cbp = c.cbp;
    core.mcsel = c.mcsel;
    const uint8_t bytes[1] = {c.bits};
    bitstream::BitReader r{};
    bitstream::initBitReader(r, bytes, 1);
    decodeInterlacedInfo(r, core);
    EXPECT_EQ(core.dctType, c.dctType);
    EXPECT_EQ(core.fieldPrediction, c.fieldPrediction);
    EXPECT_EQ(core.forwardTopFieldRef, c.top);
    EXPECT_EQ(core.forwardBottomFieldRef, c.bottom);
    EXPECT_EQ(bitstream::bitsConsumed(r), c.consumed);
  }
}

}  // namespace
}  // namespace nubra::recon
