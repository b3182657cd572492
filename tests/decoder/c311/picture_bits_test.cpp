// Crafted codec-311 pictures and blocks: the rounding toggle at the end of I-pictures and the alternating
// rounding of the P-pictures after it, the header's quantiser and coding-type limits, the last coefficient
// index of intra blocks with its warning, the transposed placement of inter coefficients, and the inverse
// transform of inter blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "decoder/c311/blocks.h"
#include "decoder/c311/picture.h"
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/c311/bit_io.h"
#include "tests/decoder/c311/bordered_picture.h"
#include "tests/decoder/c311/table_files.h"

namespace nubra::c311 {
namespace {

using testing::BitWriter;
using testing::BorderedPicture;
using testing::codeFor;

const dsp::DecoderKernelTable& kernels() { return dsp::decoderKernels(dsp::KernelLevel::Portable); }

// I-picture header: type 0, quantiser, slice code, chrominance and luminance coefficient set 0, DC set 0.
void putIHeader(BitWriter& w, int quantiser = 5, int sliceCode = 23) {
  w.put(0, 2);
  w.put(static_cast<uint32_t>(quantiser), 5);
  w.put(static_cast<uint32_t>(sliceCode), 5);
  w.put("0");
  w.put("0");
  w.put("0");
}

// The six DC differences of a macroblock, all zero.
void putZeroDcs(BitWriter& w, int fromBlock = 0) {
  const std::string luma = codeFor("c311_dc_luma_set0.txt", {"0"});
  const std::string chroma = codeFor("c311_dc_chroma_set0.txt", {"0"});
  ASSERT_FALSE(luma.empty());
  ASSERT_FALSE(chroma.empty());
  for (int b = fromBlock; b < 6; ++b) w.put(b < 4 ? luma : chroma);
}

// A one-macroblock I-picture with no coded blocks, then the trailing fields when toggle is 0 or 1.
std::vector<uint8_t> iPicture(int toggle) {
  BitWriter w;
  putIHeader(w);
  w.put("1");  // coded-block pattern 0
  w.put("0");  // no AC prediction
  putZeroDcs(w);
  if (toggle >= 0) {
    w.put(0x1234, 16);
    w.put(static_cast<uint32_t>(toggle), 1);
  }
  return w.bytes();
}

// A one-macroblock P-picture whose macroblock is skipped.
std::vector<uint8_t> pPicture() {
  BitWriter w;
  w.put(1, 2);
  w.put(5, 5);
  w.put("1");  // skip bits present
  w.put("0");  // coefficient set 0
  w.put("0");  // DC set 0
  w.put("0");  // vector set 0
  w.put("1");  // the macroblock is skipped
  return w.bytes();
}

struct OneMacroblockDecoder {
  PictureState state;
  BorderedPicture pictures[2] = {BorderedPicture(16, 16), BorderedPicture(16, 16)};
  int current = 0;
  alignas(16) int16_t block[64];
  OneMacroblockDecoder() { setupPictureState(state, 16, 16); }

  // Decodes one picture; the coding type and rounding type it was decoded with.
  std::pair<int, int> decode(const std::vector<uint8_t>& bytes) {
    bitstream::BitReader reader{};
    bitstream::initBitReader(reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
    StreamBits bits{reader};
    EXPECT_EQ(parsePictureHeader(state, bits), 0);
    decodePicture(state, bits, {pictures[current].planes, pictures[1 - current].planes}, kernels(), block);
    EXPECT_GE(bits.bitsLeft(), 0);
    EXPECT_LT(bits.bitsLeft(), 8);
    current = 1 - current;
    return {state.codingType, state.roundingType};
  }
};

TEST(Nubra311Rounding, TheToggleOfAnIPictureMakesPPicturesAlternate) {
  OneMacroblockDecoder decoder;
  struct Step {
    std::vector<uint8_t> picture;
    int codingType, roundingType, toggleAfter;
  };
  const Step steps[] = {
      {iPicture(1), 0, 1, 1},
      {pPicture(), 1, 0, 1},
      {pPicture(), 1, 1, 1},
      {pPicture(), 1, 0, 1},
      {iPicture(0), 0, 1, 0},
      {pPicture(), 1, 0, 0},
      {pPicture(), 1, 0, 0},
      {iPicture(1), 0, 1, 1},
      {pPicture(), 1, 0, 1},
      // Fewer than 17 bits after the macroblocks: no trailing fields, the toggle is off.
      {iPicture(-1), 0, 1, 0},
      {pPicture(), 1, 0, 0},
      {pPicture(), 1, 0, 0},
  };
  int n = 0;
  for (const Step& step : steps) {
    const auto [codingType, roundingType] = decoder.decode(step.picture);
    EXPECT_EQ(codingType, step.codingType) << "step " << n;
    EXPECT_EQ(roundingType, step.roundingType) << "step " << n;
    EXPECT_EQ(decoder.state.roundingToggle, step.toggleAfter) << "step " << n;
    ++n;
  }
}

TEST(Nubra311Rounding, HeaderLimits) {
  PictureState state;
  setupPictureState(state, 16, 16);
  for (const auto& [bits, expectedResult, expectedQuantiser] :
       {std::tuple{std::string("00"
                               "00000"
                               "10111"
                               "000"),
                   0, 1},  // quantiser 0 stands as 1
        std::tuple{std::string("00"
                               "11111"
                               "10111"
                               "000"),
                   0, 31},
        std::tuple{std::string("10"
                               "00101"),
                   2, 31},  // coding type 2: refused, state kept
        std::tuple{std::string("11"
                               "00101"),
                   2, 31}}) {
    BitWriter w;
    w.put(bits);
    bitstream::BitReader reader{};
    bitstream::initBitReader(reader, w.bytes().data(), static_cast<uint32_t>(w.bytes().size()));
    StreamBits stream{reader};
    EXPECT_EQ(parsePictureHeader(state, stream), expectedResult) << bits;
    EXPECT_EQ(state.quantiser, expectedQuantiser) << bits;
  }
}

// A one-macroblock I-picture whose block 0 holds a single event after its DC, written as a fixed escape.
std::vector<uint8_t> intraPictureWithRun(int run) {
  BitWriter w;
  putIHeader(w);
  w.put("0");
  w.put(codeFor("c311_cbp_i.txt", {"32"}));  // block 0 coded; no neighbours, so the pattern stays
  w.put("0");
  w.put(codeFor("c311_dc_luma_set0.txt", {"0"}));
  w.put(codeFor("c311_coef_luma_intra_set0.txt", {"ESC", "fixed"}));
  w.put(1, 1);
  w.put(static_cast<uint32_t>(run), 6);
  w.put(20, 8);
  putZeroDcs(w, 1);
  w.put(0, 16);
  w.put(0, 1);
  return w.bytes();
}

TEST(Nubra311Blocks, IntraEventIndexPast63WarnsAndEndsTheBlock) {
  for (const auto& [run, warning] :
       {std::pair{62, std::string()}, std::pair{63, std::string("Warning: blockIntra_311: event index = 64\n")}}) {
    OneMacroblockDecoder decoder;
    ::testing::internal::CaptureStdout();
    decoder.decode(intraPictureWithRun(run));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), warning) << "run " << run;
  }
  // Index 63 lands on the last coefficient: the block is no longer flat.
  OneMacroblockDecoder decoder;
  decoder.decode(intraPictureWithRun(62));
  const PlaneSet& p = decoder.pictures[0].planes;
  EXPECT_NE(p.y[0], p.y[1]);
}

TEST(Nubra311Blocks, InterCoefficientsArePlacedTransposed) {
  struct Case {
    std::string event;  // last run level of the inter set-2 table
    bool flat;
    bool variesAlongRows;  // a horizontal frequency: values change from column to column
  };
  const Case cases[] = {{"1 0 1", true, false}, {"1 1 1", false, true}, {"1 2 1", false, false}};
  for (const Case& c : cases) {
    std::istringstream words(c.event);
    std::vector<std::string> values{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    BitWriter w;
    w.put(codeFor("c311_coef_inter_set2.txt", values));
    w.put(0, 1);
    PictureState state;
    setupPictureState(state, 16, 16);
    state.quantiser = 4;
    state.interCoef = &kInterCoefTrees[2];
    bitstream::BitReader reader{};
    bitstream::initBitReader(reader, w.bytes().data(), static_cast<uint32_t>(w.bytes().size()));
    StreamBits bits{reader};
    alignas(16) int16_t block[64];
    blockInter311(state, bits, kernels().block, block);
    if (c.flat) {
      // Level 1 at quantiser 4 is 11, which the transform turns into a flat residual of 1.
      for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 1) << c.event << " at " << i;
      continue;
    }
    EXPECT_EQ(block[0] != block[7], c.variesAlongRows) << c.event;
    EXPECT_EQ(block[0] != block[56], !c.variesAlongRows) << c.event;
  }
}

// Inter blocks go through the kernel table's separable transform; every level's member must follow the
// floating-point DCT within 1 and give the portable member's result bit for bit.
TEST(Nubra311Blocks, InverseTransformFollowsTheDctWithinOne) {
  const dsp::KernelLevel levels[] = {dsp::KernelLevel::Portable, dsp::KernelLevel::Mmx, dsp::KernelLevel::IntegerSse};
  std::mt19937 random(1104);
  std::uniform_int_distribution<int> value(-300, 300), position(0, 63), count(1, 10);
  for (int t = 0; t < 2000; ++t) {
    int16_t coefficients[64] = {};
    const int n = count(random);
    for (int i = 0; i < n; ++i) coefficients[position(random)] = static_cast<int16_t>(value(random));
    int16_t input[64];
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) input[8 * u + v] = coefficients[8 * v + u];
    int16_t block[64];
    std::copy(std::begin(input), std::end(input), block);
    kernels().block.idctSeparable(block);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double sum = 0;
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u)
            sum += (u ? 1.0 : std::sqrt(0.5)) * (v ? 1.0 : std::sqrt(0.5)) / 4 * coefficients[8 * v + u] *
                   std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
        const double expected = std::clamp(std::round(sum), -256.0, 255.0);
        ASSERT_LE(std::abs(block[8 * y + x] - expected), 1.0) << "trial " << t << " at " << x << "," << y;
      }
    for (dsp::KernelLevel level : levels) {
      int16_t member[64];
      std::copy(std::begin(input), std::end(input), member);
      dsp::decoderKernels(level).block.idctSeparable(member);
      ASSERT_TRUE(std::equal(std::begin(member), std::end(member), block))
          << "trial " << t << " level " << static_cast<int>(level);
    }
  }
  int16_t dc[64] = {11};
  kernels().block.idctSeparable(dc);
  for (int16_t v : dc) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace nubra::c311
