// B-VOP macroblocks: the header codes against the code-table data, the vector predictors (per row, per
// direction, field halving), the skip rule that follows the later reference, and the finishing pass.
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_bvop.h"
#include "decoder/recon/motion_vectors.h"
#include "tests/decoder/recon/decoder_fixture.h"
#include "tests/decoder/support/bit_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nubra::recon {
namespace {

using test::DecoderFixture;
using test::ReaderOver;

// Every 8-bit pattern (followed by ones): the code the table gives, with exactly its length consumed; 0000 for
// MB_TYPE is refused untouched.
TEST(NubraBVop, HeaderCodesMatchTheTables) {
  struct Case {
    const char* table;
    int (*decode)(bitstream::BitReader&);
  };
  const Case cases[] = {
      {"mpeg4_modb", decodeModb}, {"mpeg4_mb_type_b", decodeMbTypeB}, {"mpeg4_dbquant", decodeDbquant}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    const auto rows = test::readTableData(k.table);
    ASSERT_FALSE(rows.empty());
    for (uint32_t pattern = 0; pattern < 256; ++pattern) {
      ReaderOver in({uint8_t(pattern), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
      const int value = k.decode(in.reader);
      const int64_t used = bitstream::bitsConsumed(in.reader);
      const test::DataRow* match = nullptr;
      for (const auto& row : rows) {
        uint32_t prefix = 0;
        for (char ch : row.code) prefix = prefix * 2 + uint32_t(ch - '0');
        if ((pattern >> (8 - row.code.size())) == prefix) match = &row;
      }
      if (!match) {
        EXPECT_EQ(value, -1) << pattern;
        EXPECT_EQ(used, 0) << pattern;
        continue;
      }
      EXPECT_EQ(value, std::stoi(match->words[0])) << pattern;
      EXPECT_EQ(used, int64_t(match->code.size())) << pattern;
    }
  }
}

// Vectors of a macroblock as (motion code, motion code) pairs with f_code 1: code 1 is "010" + sign 0, -1 is "011".
void putMotionCode(nubra::test::BitWriter& w, int code) {
  if (code == 0) {
    w.putBit(1);
  } else {
    w.put(1, 2);
    w.putBit(code < 0 ? 1 : 0);
  }
}

TEST(NubraBVop, VectorPredictorsByDirectionFieldAndRow) {
  DecoderFixture f(64, 32);
  DecoderCore& c = f.core();
  c.vopFcodeForward = 1;
  c.vopFcodeBackward = 1;
  c.mbX = 1;
  c.mbY = 0;
  c.forwardPredictor = {4, 6};
  c.forwardBottomPredictor = {-2, -5};
  c.backwardPredictor = {1, 1};
  nubra::test::BitWriter w;
  putMotionCode(w, 1), putMotionCode(w, 1);   // forward frame: (5, 7)
  putMotionCode(w, -1), putMotionCode(w, 1);  // backward bottom field: predictor (1, 1) -> y = 2 * (1/2 + 1) = 2
  putMotionCode(w, 1), putMotionCode(w, -1);  // direct delta: no predictor
  w.put(0xFFFF, 16);
  ReaderOver in(w.data());
  EXPECT_EQ(decodeMotionVectorB(in.reader, c, 3, 0), 1);
  EXPECT_EQ(vectorAt(c, c.motionVectors, 1, 0, 4).x, 5);
  EXPECT_EQ(vectorAt(c, c.motionVectors, 1, 0, 4).y, 7);
  EXPECT_EQ(c.forwardPredictor.x, 5);
  EXPECT_EQ(c.forwardBottomPredictor.y, 7);  // a frame vector sets both predictors of its direction
  c.backwardBottomPredictor = {1, 1};
  EXPECT_EQ(decodeMotionVectorB(in.reader, c, 2, 2), 1);
  EXPECT_EQ(vectorAt(c, c.bottomFieldMotionVectors, 1, 0, 5).x, 0);
  EXPECT_EQ(vectorAt(c, c.bottomFieldMotionVectors, 1, 0, 5).y, 2);
  EXPECT_EQ(c.backwardPredictor.x, 1);  // a bottom-field vector leaves the first predictor alone
  EXPECT_EQ(decodeMotionVectorB(in.reader, c, 0, 0), 1);
  EXPECT_EQ(vectorAt(c, c.motionVectors, 1, 0, 4).x, 1);
  EXPECT_EQ(vectorAt(c, c.motionVectors, 1, 0, 4).y, -1);
  EXPECT_EQ(c.forwardPredictor.x, 5);  // the direct delta updates no predictor
}

// The vector predictors start from zero again at the first macroblock of every row and of every video packet
// (a decoder that resynchronised at a packet knows nothing of the vectors before it), and nowhere else. A forward
// macroblock coding the difference (1, 1) over the predictors (5, 5) shows which.
TEST(NubraBVop, PredictorsRestartAtRowsAndVideoPackets) {
  struct Case {
    const char* what;
    int column, row, packetFirstMacroblock;
    int16_t expected;
  };
  const Case cases[] = {
      {"first macroblock of a row", 0, 1, 0, 1},
      {"first macroblock of a packet inside a row", 2, 0, 2, 1},
      {"inside a packet", 2, 1, 5, 6},
  };
  DecoderFixture f(64, 32);
  DecoderInstance& instance = f.instance();
  DecoderCore& c = f.core();
  c.vopCodingType = 2;
  selectVopFunctions(instance);
  c.previousReferenceType = 1;
  c.yuvOutputFormat = 1;
  c.decodePicture = instance.bPicture;
  prepareBVop(instance);
  c.vopFcodeForward = 1;
  bitstream::BitReader* const ownReader = instance.reader;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.mbX = k.column;
    c.mbY = k.row;
    c.mbNumber = k.row * 4 + k.column;
    c.packetFirstMacroblock = k.packetFirstMacroblock;
    c.notCodedMap[c.mbNumber] = 0;
    c.forwardPredictor = c.forwardBottomPredictor = c.backwardPredictor = c.backwardBottomPredictor = {5, 5};
    nubra::test::BitWriter w;
    w.put(0b01, 2);    // MODB: MB_TYPE, no CBPB
    w.put(0b0001, 4);  // MB_TYPE: forward
    putMotionCode(w, 1), putMotionCode(w, 1);
    w.put(0xFFFF, 16);
    ReaderOver in(w.data());
    instance.reader = &in.reader;
    EXPECT_EQ(decodeMacroblocksB(instance), 1);
    EXPECT_EQ(vectorAt(c, c.motionVectors, k.column, k.row, 4).x, k.expected);
    EXPECT_EQ(vectorAt(c, c.motionVectors, k.column, k.row, 4).y, k.expected);
    EXPECT_EQ(c.backwardPredictor.x, k.expected == 1 ? 0 : 5);  // the backward ones restart with them
  }
  instance.reader = ownReader;
}

// A B-VOP macroblock over a later P reference: skipped where that one was not coded (no bits read, a copy of the
// earlier reference); MODB 1 gives direct mode; the finishing pass copies the rest from the earlier reference.
TEST(NubraBVop, SkipRuleDirectAndFinishingPass) {
  DecoderFixture f(48, 16);
  DecoderInstance& instance = f.instance();
  DecoderCore& c = f.core();
  selectVopFunctions(instance);
  c.vopCodingType = 2;
  selectVopFunctions(instance);
  c.previousReferenceType = 1;
  c.yuvOutputFormat = 1;
  c.decodePicture = instance.bPicture;
  prepareBVop(instance);
  const PicturePlanes earlier = instance.backwardReference, later = instance.forwardReference;
  for (int y = -16; y < 32; ++y) {
    std::memset(earlier.y + y * c.lumaStride - 16, 40, size_t(c.lumaStride));
    std::memset(later.y + y * c.lumaStride - 16, 200, size_t(c.lumaStride));
  }
  for (int y = -8; y < 16; ++y) {
    for (uint8_t* p : {earlier.u, earlier.v}) std::memset(p + y * c.chromaStride - 8, 60, size_t(c.chromaStride));
    for (uint8_t* p : {later.u, later.v}) std::memset(p + y * c.chromaStride - 8, 180, size_t(c.chromaStride));
  }
  c.notCodedMap[0] = 1;  // macroblock 0 was skipped in the later reference
  c.notCodedMap[1] = 0;
  c.trd = 2;
  c.trb = 1;
  ReaderOver in({0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // MODB "1" for macroblock 1
  bitstream::BitReader* const ownReader = instance.reader;
  instance.reader = &in.reader;
  EXPECT_EQ(decodeMacroblocksB(instance), 1);
  EXPECT_EQ(bitstream::bitsConsumed(in.reader), 0);
  EXPECT_EQ(c.decodePicture.y[0], 40);
  EXPECT_EQ(decodeMacroblocksB(instance), 1);
  EXPECT_EQ(bitstream::bitsConsumed(in.reader), 1);
  EXPECT_EQ(c.decodePicture.y[16], 120);  // direct with zero vectors: the average of both references
  EXPECT_EQ(c.decodePicture.u[8], 120);
  finishBVop(instance);
  EXPECT_EQ(c.mbNumber, 3);
  EXPECT_EQ(c.decodePicture.y[15 * c.lumaStride + 47], 40);
  instance.reader = ownReader;
}

}  // namespace
}  // namespace nubra::recon
