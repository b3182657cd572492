// Coefficient and DC-size codes: every code of the intra, inter and reversible tables, written with the test
// bit writer from the data files and decoded back, the three escapes, and the codes that are not in the tables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "decoder/recon/coefficients.h"
#include "decoder_fixture.h"
#include "tests/decoder/support/bit_writer.h"

namespace nubra::recon {
namespace {

using nubra::test::BitWriter;
using test::DataRow;
using test::ReaderOver;
using test::readTableData;

// Writes code words from the table data files into a bit buffer, decodes them, and compares both
// the decoded values and the number of bits consumed. loadCodes turns a file into events, the
// escape code and the largest level and run per group; the escape tests build their expected
// values from those maxima. Coefficient cases pass through expectEvent, which adds filler bits
// before decoding, while invalid codes and DC tests set up their own ReaderOver. Bit counts matter
// as much as values, since a decoder that stops at the wrong bit would misread the next code.
struct Event {
  int last, run, level;
};

// The normal events of a coefficient table file and its escape code.
struct CodeTable {
  std::vector<std::pair<std::string, Event>> events;
  std::string escape;
  std::map<std::pair<int, int>, int> lmax;  // (last, run) -> largest level, derived from the events
  std::map<std::pair<int, int>, int> rmax;  // (last, level) -> largest run
};

// Columns are read in the order last, run, level. A row with a missing or non-numeric column
// throws from at() or stoi instead of producing a wrong event.
CodeTable loadCodes(const std::string& name) {
  CodeTable t;
  for (const DataRow& row : readTableData(name)) {
    // The escape row has no integer columns, so it must be taken out before stoi sees its word.
    if (row.words.at(0) == "ESC") {
      t.escape = row.code;
      continue;
    }
    const Event e{std::stoi(row.words.at(0)), std::stoi(row.words.at(1)), std::stoi(row.words.at(2))};
    t.events.emplace_back(row.code, e);
    // A new key starts at 0, so levels 1, 2 and 3 for the same last and run leave 3.
    int& l = t.lmax[{e.last, e.run}];
    l = std::max(l, e.level);
    // try_emplace stores the run only for a new key; for an existing one it returns the old entry,
    // which is then raised if this run is larger.
    auto [it, inserted] = t.rmax.try_emplace({e.last, e.level}, e.run);
    if (!inserted) it->second = std::max(it->second, e.run);
  }
  return t;
}

// Decodes one event from the written bits and checks it and the number of bits consumed.
void expectEvent(CoefficientDecoder decode, BitWriter& w, const Event& expected, const std::string& what) {
  // Must be taken before the filler is written, or the expected count would be 32 too high.
  const std::int64_t bits = w.bitCount();
  w.put(0x5A5A5A5A, 32);  // whatever follows must not be consumed
  ReaderOver r(w.data());
  CoefficientEvent event{};
  decode(event, r.reader);
  EXPECT_EQ(event.last, expected.last) << what;
  EXPECT_EQ(event.run, expected.run) << what;
  EXPECT_EQ(event.level, expected.level) << what;
  EXPECT_EQ(bitstream::bitsConsumed(r.reader), bits) << what;
}

struct TableCase {
  const char* file;
  CoefficientDecoder decode;
};

TEST(NubraBlockCodes, EveryCodeOfTheIntraAndInterTablesWithEachEscape) {
  const TableCase cases[] = {{"mpeg4_tcoef_intra", decodeCoefIntra}, {"mpeg4_tcoef_inter", decodeCoefInter}};
  for (const TableCase& c : cases) {
    const CodeTable t = loadCodes(c.file);
    // Without the exact count, a short or empty file would let the loop pass with codes left
    // untested.
    ASSERT_EQ(t.events.size(), 102u) << c.file;
    ASSERT_FALSE(t.escape.empty());
    int sign = 0;
    for (const auto& [code, e] : t.events) {
      const std::string what = std::string(c.file) + " code " + code;
      // Alternates from 1, so the first code is negative and the second positive; the plain and
      // both escaped forms of one code share the sign.
      sign ^= 1;
      {
        BitWriter w;
        w.putCode(code);
        w.putBit(sign);
        expectEvent(c.decode, w, {e.last, e.run, sign ? -e.level : e.level}, what);
      }
      {  // type 1: level + LMAX(run, last)
        BitWriter w;
        w.putCode(t.escape);
        w.putBit(0);
        w.putCode(code);
        w.putBit(sign);
        // Smallest level 1 plus the maximum is the first level the table lacks: with a maximum of
        // 12, a code for level 3 decodes to 15.
        const int level = e.level + t.lmax.at({e.last, e.run});
        expectEvent(c.decode, w, {e.last, e.run, sign ? -level : level}, what + " escape 1");
      }
      {  // type 2: run + RMAX(level, last) + 1
        BitWriter w;
        w.putCode(t.escape);
        // Writes the bits 10. The forms 0, 10 and 11 are prefix-free, so the decoder can tell them
        // apart bit by bit.
        w.put(2, 2);
        w.putCode(code);
        w.putBit(sign);
        // Run 0 must map to the first run beyond the table, hence the extra 1: with a maximum of
        // 6, a code for run 2 decodes to 9.
        const int run = e.run + t.rmax.at({e.last, e.level}) + 1;
        expectEvent(c.decode, w, {e.last, run, sign ? -e.level : e.level}, what + " escape 2");
      }
    }
    // Type 3: last, run, marker, 12-bit two's complement level, marker.
    const Event fixed[] = {{0, 0, 2047}, {1, 63, -2048}, {0, 17, -1}, {1, 5, 300}, {0, 0, 0}};
    // These cover both ends of the 12-bit range, the largest run, and level 0, which comes back as
    // written. The sign is part of the level, so no sign bit follows.
    for (const Event& e : fixed) {
      BitWriter w;
      w.putCode(t.escape);
      w.put(3, 2);
      w.putBit(e.last);
      w.put(static_cast<std::uint32_t>(e.run), 6);
      w.putMarker();
      w.putSigned(e.level, 12);
      w.putMarker();
      expectEvent(c.decode, w, e, std::string(c.file) + " escape 3 level " + std::to_string(e.level));
    }
  }
}

TEST(NubraBlockCodes, CodesOutsideTheTablesAreInvalid) {
  for (CoefficientDecoder decode : {decodeCoefIntra, decodeCoefInter, decodeCoefShortHeader}) {
    // 0x00 gives eight zeros and 0x7F a ninth before the ones start. Such a code is reported by -1
    // in all three fields.
    ReaderOver nineZeros({0x00, 0x7F, 0xFF, 0xFF});
    CoefficientEvent event{};
    decode(event, nineZeros.reader);
    EXPECT_EQ(event.run, -1);
    EXPECT_EQ(event.last, -1);
    EXPECT_EQ(event.level, -1);
  }
  // An escape of type 1 or 2 whose second code is again the escape.
  for (CoefficientDecoder decode : {decodeCoefIntra, decodeCoefInter}) {
    // Form 0 takes one bit and form 2 takes two (10), which is why the width below depends on it.
    for (std::uint32_t form : {0u, 2u}) {
      BitWriter w;
      w.putCode("0000011");
      w.put(form, form == 0 ? 1 : 2);
      w.putCode("0000011");
      w.put(0xFFFFFF, 24);
      ReaderOver r(w.data());
      CoefficientEvent event{};
      decode(event, r.reader);
      EXPECT_EQ(event.run, -1) << "form " << form;
    }
  }
}

TEST(NubraBlockCodes, ShortHeaderUsesTheInterCodesAndItsOwnEscape) {
  const CodeTable t = loadCodes("mpeg4_tcoef_inter");
  for (const auto& [code, e] : t.events) {
    BitWriter w;
    w.putCode(code);
    w.putBit(1);
    expectEvent(decodeCoefShortHeader, w, {e.last, e.run, -e.level}, "short header code " + code);
  }
  // The only escape form here has no form bits and no markers: last, 6 bits of run, 8 bits of
  // signed level. The first case therefore writes 1, 111111, 01111111 after the escape code.
  const Event fixed[] = {{1, 63, 127}, {0, 0, -128}, {0, 3, 0}, {1, 9, -1}};
  for (const Event& e : fixed) {
    BitWriter w;
    w.putCode(t.escape);
    w.putBit(e.last);
    w.put(static_cast<std::uint32_t>(e.run), 6);
    w.putSigned(e.level, 8);
    expectEvent(decodeCoefShortHeader, w, e, "short header escape level " + std::to_string(e.level));
  }
}

TEST(NubraBlockCodes, EveryReversibleCodeAndItsEscape) {
  const TableCase cases[] = {{"mpeg4_rvlc_intra", decodeCoefRvlcIntra}, {"mpeg4_rvlc_inter", decodeCoefRvlcInter}};
  for (const TableCase& c : cases) {
    const CodeTable t = loadCodes(c.file);
    ASSERT_EQ(t.events.size(), 169u) << c.file;
    int sign = 0;
    for (const auto& [code, e] : t.events) {
      sign ^= 1;
      BitWriter w;
      w.putCode(code);
      w.putBit(sign);
      expectEvent(c.decode, w, {e.last, e.run, sign ? -e.level : e.level}, std::string(c.file) + " code " + code);
    }
    for (const Event& e : {Event{1, 40, -2047}, Event{0, 0, 1000}}) {
      BitWriter w;
      w.putCode(t.escape);
      w.putBit(1);
      w.putBit(e.last);
      w.put(static_cast<std::uint32_t>(e.run), 6);
      w.putMarker();
      // The level field holds an 11-bit magnitude, not two's complement, so -2047 is written as
      // eleven ones.
      w.put(static_cast<std::uint32_t>(e.level < 0 ? -e.level : e.level), 11);
      w.putMarker();
      // Four zeros and then the sign: 00001 for -2047, 00000 for 1000.
      w.put(e.level < 0 ? 1 : 0, 5);
      expectEvent(c.decode, w, e, std::string(c.file) + " escape");
    }
  }
}

TEST(NubraBlockCodes, DcSizeCodesAndTheirZeroForms) {
  const std::pair<const char*, int (*)(bitstream::BitReader&)> tablesAndDecoders[] = {
      {"mpeg4_dc_size_luma", decodeDcSizeLuma}, {"mpeg4_dc_size_chroma", decodeDcSizeChroma}};
  for (const auto& [file, decode] : tablesAndDecoders) {
    const auto rows = readTableData(file);
    ASSERT_EQ(rows.size(), 13u);
    for (const DataRow& row : rows) {
      BitWriter w;
      w.putCode(row.code);
      w.put(0xFFFF, 16);
      ReaderOver r(w.data());
      EXPECT_EQ(decode(r.reader), std::stoi(row.words.at(0))) << file << " " << row.code;
      // The code is text with one character per bit, so its length is the expected bit count.
      EXPECT_EQ(bitstream::bitsConsumed(r.reader), static_cast<std::int64_t>(row.code.size()))
          << file << " " << row.code;
    }
  }
  // Eleven zeros make the luma decoder return 0 with nothing consumed, so the result has no
  // separate error value. Twelve zeros in the chroma decoder give 3 after two bits.
  ReaderOver elevenZeros({0x00, 0x1F, 0xFF});
  EXPECT_EQ(decodeDcSizeLuma(elevenZeros.reader), 0);
  EXPECT_EQ(bitstream::bitsConsumed(elevenZeros.reader), 0);
  ReaderOver twelveZeros({0x00, 0x0F, 0xFF});
  EXPECT_EQ(decodeDcSizeChroma(twelveZeros.reader), 3);
  EXPECT_EQ(bitstream::bitsConsumed(twelveZeros.reader), 2);
}

TEST(NubraBlockCodes, DcDifferentialAndScaler) {
  struct Case {
    std::uint32_t bits;
    int size;
    int value;
    int consumed;
  };
  // A leading 1 means the bits are the value itself; a leading 0 means 2^size - 1 is subtracted.
  // So 011 gives 3 - 7 = -4, and nine bits holding 1 give 1 - 511 = -510. Size 9 consumes ten bits
  // because of the marker, size 8 just eight.
  const Case cases[] = {{0b011, 3, -4, 3},          {0b100, 3, 4, 3},          {0b0, 1, -1, 1},        {0b1, 1, 1, 1},
                        {0b000000001, 9, -510, 10}, {0b100000000, 9, 256, 10}, {0b11111111, 8, 255, 8}};
  for (const Case& c : cases) {
    BitWriter w;
    w.put(c.bits, c.size);
    if (c.size > 8) w.putMarker();  // skipped, not tested
    w.put(0, 16);
    ReaderOver r(w.data());
    EXPECT_EQ(readDcDifferential(r.reader, c.size), c.value) << c.size << " " << c.bits;
    EXPECT_EQ(bitstream::bitsConsumed(r.reader), c.consumed);
  }
  // The first column is the quantiser, followed by the luma and chroma scalers. Blocks 3 and 4 sit
  // on either side of the switch from luma to chroma.
  for (const DataRow& row : readTableData("mpeg4_dc_scaler")) {
    const int q = std::stoi(row.code);
    EXPECT_EQ(dcScaler(q, 0), std::stoi(row.words.at(0))) << q;
    EXPECT_EQ(dcScaler(q, 3), std::stoi(row.words.at(0))) << q;
    EXPECT_EQ(dcScaler(q, 4), std::stoi(row.words.at(1))) << q;
    EXPECT_EQ(dcScaler(q, 5), std::stoi(row.words.at(1))) << q;
  }
}

}  // namespace
}  // namespace nubra::recon
