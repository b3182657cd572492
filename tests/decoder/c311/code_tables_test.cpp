// Every code of every codec-311 table, read straight from the table files, decodes through the generated trees
// to the value the table gives it and consumes exactly its bits (and the bits that follow it: sign, escape
// fields). Catches a generator that drops, merges or mislabels codes, or a tree built from a stale table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "decoder/c311/vlc.h"
#include "tests/decoder/c311/bit_io.h"
#include "tests/decoder/c311/table_files.h"

namespace nubra::c311 {
namespace {

using testing::BitWriter;
using testing::PlainBitReader;

// Returns the rows of one table file, each split into text columns. The emptiness check matters
// because the tests loop over these rows: with no rows their bodies would never run and would pass
// without testing a code.
std::vector<std::vector<std::string>> readRows(const std::string& name) {
  auto rows = testing::readTableRows(name);
  EXPECT_FALSE(rows.empty()) << name;
  return rows;
}

// The amounts the escapes add to a table event. Both maps are keyed by a pair that starts with
// last, but the second half differs: lmax takes {last, run} and gives a level, rmax takes {last,
// level} and gives a run.
struct Limits {
  std::map<std::pair<int, int>, int> lmax, rmax;
};

Limits readLimits(const std::string& name) {
  Limits limits;
  for (const auto& row : readRows(name)) {
    // Any first column other than LMAX lands in rmax, so the file may mix both kinds of row in any
    // order.
    auto& target = row[0] == "LMAX" ? limits.lmax : limits.rmax;
    target[{std::stoi(row[1]), std::stoi(row[2])}] = std::stoi(row[3]);
  }
  return limits;
}

TEST(Nubra311CodeTables, MacroblockTypeAndCodedBlockPattern) {
  const std::pair<const char*, const ValueTree*> tables[] = {{"c311_mb_type_p.txt", &kMbTypePTree},
                                                             {"c311_cbp_i.txt", &kCbpITree}};
  for (const auto& [name, tree] : tables) {
    const auto rows = readRows(name);
    for (const auto& row : rows) {
      BitWriter writer;
      writer.put(row[0]);
      // Filler behind the code. The reader gives zeros past its end, so real alternating bits make
      // sure the tree stops on the code itself and not on padding, and the position check catches
      // a bit too many or too few.
      writer.put("101010101010101010101");
      PlainBitReader reader(writer.bytes());
      EXPECT_EQ(decodeValue(*tree, reader), static_cast<uint32_t>(std::stoi(row[1]))) << name << " " << row[0];
      EXPECT_EQ(reader.position(), row[0].size()) << name << " " << row[0];
    }
  }
}

TEST(Nubra311CodeTables, DcMagnitudesSignsAndTheEightBitEscape) {
  for (int set = 0; set < 2; ++set) {
    const std::pair<std::string, const ValueTree*> tables[] = {
        {"c311_dc_luma_set" + std::to_string(set) + ".txt", &kLumaDcTrees[set]},
        {"c311_dc_chroma_set" + std::to_string(set) + ".txt", &kChromaDcTrees[set]}};
    for (const auto& [name, tree] : tables) {
      size_t escapes = 0;
      for (const auto& row : readRows(name)) {
        if (row[1] == "ESC") {
          ++escapes;
          // The escape carries the magnitude in 8 bits, so 0 and 255 are the ends of its range.
          for (uint32_t magnitude : {0u, 1u, 119u, 200u, 255u}) {
            BitWriter writer;
            writer.put(row[0]);
            writer.put(magnitude, 8);
            // A zero magnitude has no sign bit. A decoder that read one anyway would end one bit
            // late, inside the trailing 0110, and fail the position check.
            if (magnitude != 0) writer.put(1, 1);
            writer.put("0110");
            PlainBitReader reader(writer.bytes());
            EXPECT_EQ(decodeDc(*tree, reader), -static_cast<int32_t>(magnitude)) << name << " escape " << magnitude;
            // The four trailing bits must stay unread, hence the subtraction.
            EXPECT_EQ(reader.position(), writer.bitCount() - 4) << name << " escape " << magnitude;
          }
          continue;
        }
        const int magnitude = std::stoi(row[1]);
        // Sign bit 1 means negative. For magnitude 0 no sign is written, so both passes decode the
        // same bits and expect 0.
        for (uint32_t sign : {0u, 1u}) {
          BitWriter writer;
          writer.put(row[0]);
          if (magnitude != 0) writer.put(sign, 1);
          writer.put("1001");
          PlainBitReader reader(writer.bytes());
          const int32_t expected = sign && magnitude ? -magnitude : magnitude;
          EXPECT_EQ(decodeDc(*tree, reader), expected) << name << " " << row[0];
          EXPECT_EQ(reader.position(), writer.bitCount() - 4) << name << " " << row[0];
        }
      }
      // Without an ESC row the escape checks above would be skipped silently, so exactly one is
      // demanded per table.
      EXPECT_EQ(escapes, 1u) << name;
    }
  }
}

TEST(Nubra311CodeTables, CoefficientEventsWithEveryEscape) {
  for (int set = 0; set < 3; ++set) {
    const std::pair<std::string, const CoefTree*> tables[] = {
        {"c311_coef_luma_intra_set" + std::to_string(set), &kLumaIntraCoefTrees[set]},
        {"c311_coef_inter_set" + std::to_string(set), &kInterCoefTrees[set]}};
    for (const auto& [name, tree] : tables) {
      const auto rows = readRows(name + ".txt");
      const Limits limits = readLimits(name + "_lmax_rmax.txt");
      std::vector<std::vector<std::string>> events;
      // Escape code words by kind: level, run or fixed. Such rows hold the kind in the third
      // column, where event rows hold the run.
      std::map<std::string, std::string> escapes;
      for (const auto& row : rows) {
        if (row[1] == "ESC")
          escapes[row[2]] = row[0];
        else
          events.push_back(row);
      }
      // Fatal on purpose: the lookups below use operator[], which yields an empty code for a
      // missing kind, and the bit strings built from it would be meaningless.
      ASSERT_EQ(escapes.size(), 3u) << name;
      for (const auto& row : events) {
        const int last = std::stoi(row[1]), run = std::stoi(row[2]), level = std::stoi(row[3]);
        // The event on its own, negative.
        {
          BitWriter writer;
          writer.put(row[0]);
          writer.put(1, 1);
          writer.put("0101");
          PlainBitReader reader(writer.bytes());
          // The extra run of 1 is passed although no run escape is present. The expected run stays
          // as in the table, which shows that the extra applies behind the run escape only.
          const CoefficientEvent event = decodeCoefficient(*tree, reader, 1);
          EXPECT_EQ(event.last, last) << name << " " << row[0];
          EXPECT_EQ(event.run, run) << name << " " << row[0];
          EXPECT_EQ(event.level, -level) << name << " " << row[0];
          EXPECT_EQ(reader.position(), writer.bitCount() - 4) << name << " " << row[0];
        }
        // Behind the level escape: level + LMAX[last][run].
        {
          BitWriter writer;
          writer.put(escapes["level"]);
          writer.put(row[0]);
          // The sign comes after the event's own code, not after the escape. Here it is 0, so the
          // level stays positive; the plain and run-escape cases cover the negative side.
          writer.put(0, 1);
          PlainBitReader reader(writer.bytes());
          const CoefficientEvent event = decodeCoefficient(*tree, reader, 1);
          EXPECT_EQ(event.last, last) << name << " level escape " << row[0];
          EXPECT_EQ(event.run, run) << name << " level escape " << row[0];
          // The limit is looked up with the event's own run. With an LMAX of 12, for example, a
          // table level of 1 decodes to 13. A pair missing from the limits file makes at() throw,
          // which fails the test.
          EXPECT_EQ(event.level, level + limits.lmax.at({last, run})) << name << " level escape " << row[0];
          EXPECT_EQ(reader.position(), writer.bitCount()) << name << " level escape " << row[0];
        }
        // Behind the run escape: run + RMAX[last][level] (+ 1 where asked for).
        for (int32_t extra : {0, 1}) {
          BitWriter writer;
          writer.put(escapes["run"]);
          writer.put(row[0]);
          writer.put(1, 1);
          PlainBitReader reader(writer.bytes());
          const CoefficientEvent event = decodeCoefficient(*tree, reader, extra);
          EXPECT_EQ(event.last, last) << name << " run escape " << row[0];
          // The limit is looked up with the unsigned table level, before the sign is applied. With
          // an RMAX of 5, a run of 2 gives 7, or 8 when the extra is 1.
          EXPECT_EQ(event.run, run + limits.rmax.at({last, level}) + extra) << name << " run escape " << row[0];
          EXPECT_EQ(event.level, -level) << name << " run escape " << row[0];
          EXPECT_EQ(reader.position(), writer.bitCount()) << name << " run escape " << row[0];
        }
      }
      // The fixed escape: last, run, level in two's complement, no sign bit.
      struct Fixed {
        uint32_t last, run, level;
        int32_t expected;
      };
      // The level is a signed byte: 0xff is 255 - 256 = -1, 0x80 is -128 and 0x7f is 127. Run 63
      // fills its six bits and must come back unchanged despite the extra of 1 passed below. A
      // level of 0 is returned as it is.
      for (const Fixed& f :
           {Fixed{1, 63, 0xff, -1}, Fixed{0, 0, 0x7f, 127}, Fixed{1, 17, 0x80, -128}, Fixed{0, 5, 0, 0}}) {
        BitWriter writer;
        writer.put(escapes["fixed"]);
        writer.put(f.last, 1);
        writer.put(f.run, 6);
        writer.put(f.level, 8);
        writer.put("11");
        PlainBitReader reader(writer.bytes());
        const CoefficientEvent event = decodeCoefficient(*tree, reader, 1);
        EXPECT_EQ(event.last, static_cast<int32_t>(f.last)) << name;
        EXPECT_EQ(event.run, static_cast<int32_t>(f.run)) << name;
        EXPECT_EQ(event.level, f.expected) << name;
        EXPECT_EQ(reader.position(), writer.bitCount() - 2) << name;
      }
    }
  }
}

TEST(Nubra311CodeTables, VectorDifferencesAndTheSixBitEscape) {
  for (int set = 0; set < 2; ++set) {
    const std::string name = "c311_mv_set" + std::to_string(set) + ".txt";
    size_t escapes = 0;
    for (const auto& row : readRows(name)) {
      BitWriter writer;
      writer.put(row[0]);
      int32_t expectedX = 0, expectedY = 0;
      if (row[1] == "ESC") {
        ++escapes;
        // The escape holds x and then y, six bits each, stored with an offset of 32. The two ends
        // of the range are used: 0 - 32 = -32 and 63 - 32 = 31. Different values for x and y also
        // expose swapped components.
        writer.put(0, 6);
        writer.put(63, 6);
        expectedX = -32;
        expectedY = 31;
      } else {
        expectedX = std::stoi(row[1]);
        expectedY = std::stoi(row[2]);
      }
      writer.put("1100");
      PlainBitReader reader(writer.bytes());
      int32_t x = 0, y = 0;
      decodeVectorDiff(kVectorTrees[set], reader, x, y);
      EXPECT_EQ(x, expectedX) << name << " " << row[0];
      EXPECT_EQ(y, expectedY) << name << " " << row[0];
      EXPECT_EQ(reader.position(), writer.bitCount() - 4) << name << " " << row[0];
    }
    EXPECT_EQ(escapes, 1u) << name;
  }
}

// Codes and values written out by hand, independent of the table files. The other tests compare
// the trees with those files, so a mistake present in both would only show here.
TEST(Nubra311CodeTables, FirstCodesOfTheTrees) {
  struct Case {
    const ValueTree* tree;
    std::string code;
    uint32_t value;
  };
  const Case cases[] = {{&kMbTypePTree, "01", 0},    {&kMbTypePTree, "110", 8},     {&kMbTypePTree, "111", 4},
                        {&kMbTypePTree, "0001", 32}, {&kCbpITree, "110", 60},       {&kCbpITree, "0010", 12},
                        {&kCbpITree, "0011", 20},    {&kCbpITree, "0101", 3},       {&kLumaDcTrees[0], "1", 0},
                        {&kLumaDcTrees[0], "01", 1}, {&kLumaDcTrees[0], "0001", 2}, {&kLumaDcTrees[0], "00001", 3}};
  for (const Case& c : cases) {
    BitWriter writer;
    writer.put(c.code);
    PlainBitReader reader(writer.bytes());
    // The DC trees are read as plain values here, so no sign bit is needed after the code.
    EXPECT_EQ(decodeValue(*c.tree, reader), c.value) << c.code;
  }
}

}  // namespace
}  // namespace nubra::c311
