// Block decoding: the coefficient index limit, invalid codes, intra DC forms (short-header INTRADC and the DC
// VLC), DC and AC prediction with the predictor planes, and the flat-block correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "decoder/recon/block.h"
#include "decoder_fixture.h"
#include "tests/decoder/support/bit_writer.h"

namespace nubra::recon {
namespace {

using nubra::test::BitWriter;
using test::DecoderFixture;
using test::ReaderOver;

constexpr char kEscape[] = "0000011";

// A coefficient written with the fixed-length escape, so that any run and level can be coded.
void putFixed(BitWriter& w, int last, int run, int level) {
  w.putCode(kEscape);
  w.put(3, 2);
  w.putBit(last);
  w.put(static_cast<std::uint32_t>(run), 6);
  w.putMarker();
  w.putSigned(level, 12);
  w.putMarker();
}

std::vector<std::uint8_t> finish(BitWriter& w) {
  w.put(0xFFFFFFFF, 32);
  return w.data();
}

class NubraBlock : public ::testing::Test {
 protected:
  DecoderFixture fixture{48, 48};
  DecoderCore& core() { return fixture.core(); }
  std::array<std::int16_t, 64> block{};
};

TEST_F(NubraBlock, CoefficientIndex63IsAcceptedAnd64Refused) {
  {
    BitWriter w;
    putFixed(w, 1, 63, 1);
    ReaderOver r(finish(w));
    EXPECT_EQ(blockInter(r.reader, core(), block.data(), 0, 1), 1);
  }
  {
    BitWriter w;
    putFixed(w, 0, 0, 1);
    putFixed(w, 1, 63, 1);
    ReaderOver r(finish(w));
    EXPECT_EQ(blockInter(r.reader, core(), block.data(), 0, 1), 0);
  }
  // Intra blocks with the DC read separately start at index 1.
  core().useIntraDcVlc = 1;
  for (auto [run, result] : {std::pair{62, 1}, std::pair{63, 0}}) {
    BitWriter w;
    w.putCode("011");  // dct_dc_size 0
    putFixed(w, 1, run, 1);
    ReaderOver r(finish(w));
    EXPECT_EQ(blockIntra(core().decodePicture, r.reader, core(), block.data(), 0, 1), result) << "run " << run;
  }
}

TEST_F(NubraBlock, InvalidCodesFailTheBlock) {
  ReaderOver r({0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(blockInter(r.reader, core(), block.data(), 0, 1), 0);
}

// A block that fails on an escape leaves the reader where the code-by-code decoder stops: after the escape and its
// form bits for a second code that is none, after the second code where it is the escape again.
TEST_F(NubraBlock, FailedEscapeLeavesTheReaderWhereTheCodeDecoderStops) {
  struct Case {
    const char* name;
    const char* bits;  // after a first, ordinary coefficient
  };
  const Case cases[] = {
      {"level escape, no code",
       "0000011"
       "0"
       "000000000000"},
      {"run escape, no code",
       "0000011"
       "10"
       "000000000000"},
      {"level escape, escape again",
       "0000011"
       "0"
       "0000011"},
      {"run escape, escape again",
       "0000011"
       "10"
       "0000011"},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.putCode("10");  // last 0, run 0, level 1 (inter codes)
    w.putBit(0);      // its sign
    w.putCode(c.bits);
    const std::vector<std::uint8_t> bytes = finish(w);
    ReaderOver expected(bytes);
    CoefficientEvent event;
    decodeCoefInter(event, expected.reader);
    ASSERT_EQ(event.run, 0) << c.name;
    decodeCoefInter(event, expected.reader);
    ASSERT_LT(event.run, 0) << c.name;
    ReaderOver got(bytes);
    EXPECT_EQ(decodeInterBlock(got.reader, core(), block.data()), 0) << c.name;
    EXPECT_EQ(bitstream::bitsConsumed(got.reader), bitstream::bitsConsumed(expected.reader)) << c.name;
  }
}

TEST_F(NubraBlock, UncodedInterBlockIsZero) {
  block.fill(9);
  ReaderOver r({0x00});
  EXPECT_EQ(blockInter(r.reader, core(), block.data(), 0, 0), 1);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; }));
}

int sampleAt(const DecoderCore& c, const std::uint8_t* plane, int stride, int x, int y) {
  (void)c;
  return plane[y * stride + x];
}

TEST_F(NubraBlock, ShortHeaderIntraDc) {
  core().shortVideoHeader = 1;
  core().mbX = 1;
  core().mbY = 1;
  struct Case {
    std::uint32_t intraDc;
    int result;
    int sample;
  };
  const Case cases[] = {{255, 1, 128}, {8, 1, 8}, {128, 0, -1}};
  for (const Case& c : cases) {
    std::uint8_t* y = core().decodePicture.y;
    std::fill(y, y + 8, std::uint8_t{3});
    BitWriter w;
    w.put(c.intraDc, 8);
    ReaderOver r(finish(w));
    ASSERT_EQ(blockIntra(core().decodePicture, r.reader, core(), block.data(), 5, 0), c.result) << c.intraDc;
    if (c.result == 0) continue;
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(sampleAt(core(), core().decodePicture.v, core().chromaStride, 8 + i, 8 + j), c.sample) << c.intraDc;
      }
    }
  }
}

TEST_F(NubraBlock, DcVlcIntraBlockIsPredictedFromTheBorder) {
  // Quantiser 4 (DC scaler 8): size 2, differential 3; the predictor is the border's 1024, so DC = 3 + 128.
  core().useIntraDcVlc = 1;
  core().quantiser = 4;
  BitWriter w;
  w.putCode("10");
  w.put(3, 2);
  ReaderOver r(finish(w));
  ASSERT_EQ(blockIntra(core().decodePicture, r.reader, core(), block.data(), 0, 0), 1);
  EXPECT_EQ(block[0], 8 * 131);
  EXPECT_EQ(core().lumaPredictors.at(0, 0).dc, 8 * 131);
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(core().decodePicture.y[j * core().lumaStride + i], 131);
  }
}

// An intra block without coded coefficients or AC prediction holds only its DC: whatever another block left in the
// work area, its picture is flat and the predictors it stores are empty, with each form of the DC.
TEST_F(NubraBlock, DcOnlyIntraBlockIgnoresWhatTheWorkAreaHolds) {
  struct Case {
    bool shortHeader, dcVlc;
    int expected;  // the flat sample value
  };
  // Short header: INTRADC 0x83 = 131; DC VLC at quantiser 4 (scaler 8): size 2, differential 3, predicted from the
  // border's 1024: 131; DC among the coefficients, none coded: 0 predicted from 1024: 128.
  const Case cases[] = {{true, false, 131}, {false, true, 131}, {false, false, 128}};
  for (const Case& c : cases) {
    DecoderFixture fresh{48, 48};
    DecoderCore& k = fresh.core();
    k.shortVideoHeader = c.shortHeader ? 1 : 0;
    k.useIntraDcVlc = c.dcVlc ? 1 : 0;
    k.quantiser = 4;
    k.acPredFlag = 0;
    BitWriter w;
    if (c.shortHeader) {
      w.put(131, 8);
    } else if (c.dcVlc) {
      w.putCode("10");
      w.put(3, 2);
    }
    ReaderOver r(finish(w));
    for (int i = 0; i < 64; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(3 * i + 1);
    std::int16_t* top = k.lumaPredictors.at(0, 0).top;
    std::int16_t* left = k.lumaPredictors.at(0, 0).left;
    std::fill(top, top + 7, 5);
    std::fill(left, left + 7, 5);
    ASSERT_EQ(blockIntra(k.decodePicture, r.reader, k, block.data(), 0, 0), 1) << c.expected;
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) ASSERT_EQ(k.decodePicture.y[j * k.lumaStride + i], c.expected) << i << "," << j;
    }
    if (!c.shortHeader) {
      EXPECT_TRUE(std::all_of(top, top + 7, [](std::int16_t v) { return v == 0; }));
      EXPECT_TRUE(std::all_of(left, left + 7, [](std::int16_t v) { return v == 0; }));
    }
  }
}

TEST_F(NubraBlock, DcPredictionDirectionAndRounding) {
  core().mbX = 1;
  core().mbY = 1;
  core().blockDcScaler = 8;
  struct Case {
    std::int16_t a, b, c;  // left, above-left, above of luma block 0 of macroblock (1, 1)
    int direction;
    std::int16_t differential;
    std::int16_t dc;
  };
  const Case cases[] = {
      {1024, 1024, 800, 1, 2, 8 * (2 + 100)},  // |B - A| < |B - C|: from above, (800 + 4) / 8
      {500, 1000, 1000, 0, 0, 8 * 63},         // from the left: (500 + 4) / 8 = 63
      {-13, 0, 0, 0, 1, 8 * (1 - 2)},          // negative predictor: (-13 - 4) / 8 = -2
      {12, 12, 12, 0, 0, 8 * 2},               // a tie predicts from the left: (12 + 4) / 8 = 2
  };
  for (const Case& c : cases) {
    core().lumaPredictors.at(1, 2).dc = c.a;
    core().lumaPredictors.at(1, 1).dc = c.b;
    core().lumaPredictors.at(2, 1).dc = c.c;
    block.fill(0);
    block[0] = c.differential;
    predictDc(core(), 0, block.data());
    EXPECT_EQ(core().predictionDirection, c.direction) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(block[0], c.dc) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(core().lumaPredictors.at(2, 2).dc, c.dc);
  }
}

// The predictor rounded by the DC scaler, (P + s/2) / s or (P - s/2) / s truncating, at every scaler the tables
// can hold and at the ends of the predictor's range.
TEST_F(NubraBlock, DcPredictionRoundsAtEveryScalerAndPredictor) {
  core().mbX = 1;
  core().mbY = 1;
  const std::int16_t predictors[] = {-32768, -32767, -1000, -13, -4, -1, 0, 1, 3, 4, 12, 1000, 32766, 32767};
  for (int s = 1; s <= 255; ++s) {
    core().blockDcScaler = s;
    for (const std::int16_t p : predictors) {
      core().lumaPredictors.at(1, 2).dc = p;  // left, chosen: the three are alike
      core().lumaPredictors.at(1, 1).dc = p;
      core().lumaPredictors.at(2, 1).dc = p;
      block.fill(0);
      block[0] = 1;
      predictDc(core(), 0, block.data());
      const int prediction = p > 0 ? (p + s / 2) / s : (p - s / 2) / s;
      EXPECT_EQ(block[0], static_cast<std::int16_t>(static_cast<std::uint16_t>(s * (1 + prediction))))
          << "scaler " << s << " predictor " << p;
    }
  }
}

TEST_F(NubraBlock, ScaledAcPredictionOnlyAcrossTheMacroblockEdge) {
  // Horizontal prediction at macroblock (1, 1) with quantiser 2; the left macroblock had quantiser 4.
  core().mbX = 1;
  core().mbY = 1;
  core().quantiser = 2;
  core().acPredFlag = 1;
  core().predictionDirection = 0;
  core().quantiserMap.at(0, 1) = 4;
  core().quantiserMap.at(1, 1) = 2;
  auto leftStore = [&](int bx, int by) { return core().lumaPredictors.at(bx, by).left; };
  // Block 0 takes the left macroblock's block 1 (luma block (1, 2)); block 1 takes its own block 0 ((2, 2)).
  const std::int16_t values[7] = {3, -3, 1, -1, 0, 5, 2};
  std::copy(values, values + 7, leftStore(1, 2));
  std::copy(values, values + 7, leftStore(2, 2));

  block.fill(0);
  EXPECT_EQ(predictAcScaled(core(), 0, block.data()), 1);
  // (v * 4 +- 1) / 2, truncated: 3 -> 6, -3 -> -6, 1 -> 2, -1 -> -2, 0 -> 0, 5 -> 10, 2 -> 4.
  const std::int16_t scaled[7] = {6, -6, 2, -2, 0, 10, 4};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(block[8 * (k + 1)], scaled[k]) << k;

  block.fill(0);
  EXPECT_EQ(predictAcScaled(core(), 1, block.data()), 0);
  predictAc(core(), 1, block.data());
  for (int k = 0; k < 7; ++k) EXPECT_EQ(block[8 * (k + 1)], values[k]) << k;

  // The same quantiser on both sides: no scaling.
  core().quantiserMap.at(0, 1) = 2;
  block.fill(0);
  EXPECT_EQ(predictAcScaled(core(), 0, block.data()), 0);
}

TEST_F(NubraBlock, StoredPredictorsAreTheFirstRowAndColumn) {
  core().mbX = 2;
  core().mbY = 0;
  for (int i = 0; i < 64; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i - 30);
  storeAcPredictors(core(), 5, block.data());
  const std::int16_t* top = core().chromaPredictors[1].at(2, 0).top;
  const std::int16_t* left = core().chromaPredictors[1].at(2, 0).left;
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(top[k], k + 1 - 30);
    EXPECT_EQ(left[k], 8 * (k + 1) - 30);
  }
}

TEST_F(NubraBlock, IntraMacroblockBesideAnInterOnePredictsFrom1024AndZeros) {
  core().mbX = 1;
  core().mbY = 1;
  core().mbTypeMap.at(0, 1) = 0;  // left: inter
  core().mbTypeMap.at(1, 0) = 3;  // above: intra, kept
  core().mbTypeMap.at(0, 0) = 0;  // above-left: inter
  auto& luma = core().lumaPredictors;
  for (int i = 0; i < luma.stride * luma.rows; ++i) {
    luma.base[i].dc = 77;
    std::fill(luma.base[i].left, luma.base[i].left + 7, 5);
    std::fill(luma.base[i].top, luma.base[i].top + 7, 5);
  }
  core().chromaPredictors[0].at(0, 1).dc = 77;
  resetPredictors(core());
  EXPECT_EQ(luma.at(1, 1).dc, 1024);  // above-left's block 3
  EXPECT_EQ(luma.at(1, 2).dc, 1024);  // left's block 1
  EXPECT_EQ(luma.at(1, 3).dc, 1024);  // left's block 3
  EXPECT_EQ(luma.at(0, 2).dc, 77);    // left's block 0 is no neighbour
  EXPECT_EQ(luma.at(2, 1).dc, 77);    // above is intra
  EXPECT_EQ(core().chromaPredictors[0].at(0, 1).dc, 1024);
  EXPECT_EQ(luma.at(1, 2).left[0], 0);
  EXPECT_EQ(luma.at(1, 2).top[0], 5);
  EXPECT_EQ(luma.at(2, 1).top[0], 5);
}

TEST(NubraBlockFlatDc, SnapTable) {
  struct Case {
    int quantiser;
    std::int16_t dc, snapped;
  };
  const Case cases[] = {
      {12, 120, 125},    // BLACK[12] = -8
      {9, 136, 131},     // BLACK[9] = 8
      {5, 130, 130},     // BLACK[5] = 2: no change
      {8, 1888, 1883},   // WHITE[8] = 8
      {11, 1881, 1881},  // WHITE[11] = 1: no change
      {26, 128, 128},    // BLACK[26] = 0
      {12, 121, 121},
  };
  for (const Case& c : cases) {
    std::array<std::int16_t, 64> b{};
    b[0] = c.dc;
    snapFlatDc(b.data(), c.quantiser);
    EXPECT_EQ(b[0], c.snapped) << c.quantiser << " " << c.dc;
  }
}

TEST_F(NubraBlock, MpegInterBlockRunsMismatchControl) {
  // Two coefficients of 3 (sum even): the least significant bit of coefficient 63 is inverted.
  core().vol.quantType = 1;
  for (int i = 0; i < 64; ++i) core().vol.nonintraQuantMatrix[i] = 16;
  BitWriter w;
  w.putCode("10");  // inter code (last 0, run 0, level 1): (2 + 1) * 16 / 16 = 3 at position 0
  w.putBit(0);
  putFixed(w, 1, 0, 1);  // position 1: 3 again
  ReaderOver r(finish(w));
  ASSERT_EQ(blockInter(r.reader, core(), block.data(), 0, 1), 1);
  // The residual of {3, 3, 0..., 1 at 63} through the exact transform, computed by the kernel itself.
  std::array<std::int16_t, 64> expected{};
  expected[0] = 3;
  expected[1] = 3;
  expected[63] = 1;
  core().kernels->block.idctExact(expected.data());
  EXPECT_EQ(block, expected);
}

}  // namespace
}  // namespace nubra::recon
