// Motion compensation of P macroblocks: vector clamping into the padded reference (every vector a damaged
// stream can carry stays inside the picture buffers), the chrominance vector rules, field parity, the
// destination rule and the grey fill, at every kernel level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "decoder/dsp/kernel_table.h"
#include "decoder/recon/mc_p.h"
#include "test_picture.h"

namespace nubra::recon {
namespace {

using dsp::KernelLevel;
using test::TestPicture;

class MotionCompP : public ::testing::TestWithParam<KernelLevel> {
 protected:
  McSettings settings(const TestPicture& picture, int quarterSample = 0, int rounding = 0) {
    McSettings s;
    s.kernels = &dsp::decoderKernels(GetParam());
    s.roundingType = rounding;
    s.quarterSample = quarterSample;
    s.mcWidth = picture.width();
    s.mcHeight = picture.height();
    return s;
  }
};

// The half-pel value of a plane at half-sample position (X, Y), straight from the formula.
int halfPelAt(const TestPicture& ref, int plane, int X, int Y, int r) {
  const int x = X >> 1, y = Y >> 1;
  const int a = ref.at(plane, x, y), b = ref.at(plane, x + 1, y), c = ref.at(plane, x, y + 1),
            d = ref.at(plane, x + 1, y + 1);
  switch ((X & 1) + 2 * (Y & 1)) {
    case 0:
      return a;
    case 1:
      return (a + b + 1 - r) >> 1;
    case 2:
      return (a + c + 1 - r) >> 1;
    default:
      return (a + b + c + d + 2 - r) >> 2;
  }
}

TEST_P(MotionCompP, HalfPelVectorsAreClampedIntoTheBorder) {
  TestPicture ref(3, 2), cur(3, 2);
  ref.fillRandom(140);
  const int W = ref.width(), H = ref.height();
  struct Case {
    const char* what;
    int mbX, mbY, mvx, mvy;
    int clampedX, clampedY;  // half-sample position the prediction reads from
  };
  const Case cases[] = {
      {"far left and up", 1, 1, -2000, -3000, -32, -32},
      {"far right and down", 0, 0, 3000, 2000, 2 * W, 2 * H},
      {"inside, diagonal", 1, 0, 5, -3, 32 + 5, -3},
      {"just below the left clamp", 0, 1, -33, 0, -32, 32},
      {"odd at the right clamp", 2, 1, 2 * W - 64 + 1, 1, 2 * W, 2 * 16 + 1},
  };
  for (int rounding = 0; rounding < 2; ++rounding) {
    const McSettings s = settings(ref, 0, rounding);
    for (const Case& c : cases) {
      cur.fill([](int, int, int) { return 0; });
      MacroblockMotion motion;
      motion.blocks[0] = {static_cast<std::int16_t>(c.mvx), static_cast<std::int16_t>(c.mvy)};
      predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, c.mbX, c.mbY, motion);
      for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
          ASSERT_EQ(cur.at(0, 16 * c.mbX + i, 16 * c.mbY + j),
                    halfPelAt(ref, 0, c.clampedX + 2 * i, c.clampedY + 2 * j, rounding))
              << c.what << " rounding " << rounding << " at " << i << "," << j;
        }
      }
    }
  }
}

TEST_P(MotionCompP, AnyVectorStaysInsideThePictureBuffers) {
  // Exact-size picture buffers under ASan: every operation with vectors over the whole 16-bit range.
  TestPicture ref(2, 2), cur(2, 2);
  ref.fillRandom(1);
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> component(-32768, 32767), small(-80, 80);
  for (int quarter = 0; quarter < 2; ++quarter) {
    const McSettings s = settings(ref, quarter, 0);
    const McOperations ops = selectMcOperations(s);
    for (int i = 0; i < 3000; ++i) {
      auto pick = [&] { return static_cast<std::int16_t>(i % 2 ? component(rng) : small(rng) * (quarter ? 8 : 4)); };
      MacroblockMotion motion;
      motion.fourVectors = i % 3 == 1;
      motion.fieldPrediction = i % 3 == 2;
      motion.topFieldSelect = i & 1;
      motion.bottomFieldSelect = (i >> 1) & 1;
      for (auto& v : motion.blocks) v = {pick(), pick()};
      motion.topField = {pick(), pick()};
      motion.bottomField = {pick(), pick()};
      predictMacroblockP(s, ops, ref.planes, cur.planes, ref.lumaStride, i % 2, (i / 2) % 2, motion);
    }
  }
  SUCCEED();
}

TEST(MotionCompPChroma, ChromaVectorRules) {
  // Quarter-sample components: halved toward zero, then the half-sample rule; the same for every codec version.
  const int quarters[][2] = {{1, 0}, {7, 1}, {9, 2}, {10, 3}, {-1, 0}, {-7, -1}, {-9, -2}, {-10, -3}, {0, 0}};
  for (const auto& q : quarters) EXPECT_EQ(chromaFromQuarterSample(q[0]), q[1]) << q[0];

  const int sums[][2] = {{0, 0}, {-15, -2}, {15, 2}, {3, 1}, {2, 0}, {16, 2}, {30, 4}, {-33, -4}};
  for (const auto& s : sums) EXPECT_EQ(chromaFromSum(s[0]), s[1]) << s[0];

  const int halves[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {-1, -1}, {-2, -1}, {-3, -1}, {5, 3}};
  for (const auto& h : halves) EXPECT_EQ(chromaFromHalfSample(h[0]), h[1]) << h[0];

  // Field vectors: the vertical luma component counts frame rows (twice the field value); the chroma vertical
  // component counts field rows and rounds the field value, so odd field values keep their half sample. With
  // quarter samples the vertical field value is halved by an arithmetic shift (-1 gives -1), the horizontal
  // component toward zero as in frame vectors.
  struct FieldCase {
    int quarterSample;
    Vector luma, chroma;
  };
  const FieldCase fields[] = {
      {0, {0, 2}, {0, 1}},     {0, {0, -6}, {0, -1}},  {0, {3, 4}, {1, 1}},      {0, {5, 10}, {3, 3}},
      {0, {-1, -2}, {-1, -1}}, {0, {0, 0}, {0, 0}},    {1, {9, 10}, {2, 1}},     {1, {0, -6}, {0, -1}},
      {1, {-10, 2}, {-3, 0}},  {1, {-1, -2}, {0, -1}}, {1, {-7, -14}, {-1, -2}}, {1, {7, 14}, {1, 1}},
      {1, {0, -30}, {0, -4}},
  };
  for (const FieldCase& f : fields) {
    const Vector c = chromaFieldVector(f.luma, f.quarterSample);
    EXPECT_EQ(c.x, f.chroma.x) << f.luma.x << "," << f.luma.y << " quarter " << f.quarterSample;
    EXPECT_EQ(c.y, f.chroma.y) << f.luma.x << "," << f.luma.y << " quarter " << f.quarterSample;
  }
}

TEST_P(MotionCompP, FourVectorChromaUsesTheRoundedSum) {
  TestPicture ref(2, 2), cur(2, 2);
  ref.fillRandom(44);
  for (int quarter = 0; quarter < 2; ++quarter) {
    const McSettings s = settings(ref, quarter);
    MacroblockMotion motion;
    motion.fourVectors = true;
    // Sum of x: -15, or with quarter samples -16 (each halved toward zero first: -9 / 2 = -4, where rounding
    // down would make -20 and a chroma vector of -3); of y: 0.
    const std::int16_t xs[2][4] = {{-4, -4, -4, -3}, {-9, -9, -9, -9}};
    for (int b = 0; b < 4; ++b) motion.blocks[b] = {xs[quarter][b], static_cast<std::int16_t>(b % 2 ? 3 : -3)};
    predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 1, 1, motion);
    // Chroma vector (-2, 0): one whole chroma sample to the left.
    for (int p = 1; p < 3; ++p) {
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) ASSERT_EQ(cur.at(p, 8 + i, 8 + j), ref.at(p, 7 + i, 8 + j)) << "plane " << p;
      }
    }
  }
}

TEST_P(MotionCompP, FieldPredictionReadsTheSelectedFieldsInParity) {
  TestPicture ref(2, 2), cur(2, 2);
  // Each sample tells its row, so that the field read shows in the output.
  ref.fill([](int, int, int y) { return y; });
  const McSettings s = settings(ref);
  MacroblockMotion motion;
  motion.fieldPrediction = true;
  motion.topFieldSelect = 0;
  motion.bottomFieldSelect = 1;
  predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 1, 1, motion);
  for (int j = 0; j < 16; ++j) {
    // Even rows from the top field (rows 16, 18, ...), odd rows from the bottom field (rows 17, 19, ...).
    EXPECT_EQ(cur.at(0, 16, 16 + j), 16 + j) << "row " << j;
  }
  motion.topFieldSelect = 1;
  motion.bottomFieldSelect = 0;
  predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 1, 1, motion);
  for (int j = 0; j < 16; ++j) {
    EXPECT_EQ(cur.at(0, 20, 16 + j), j % 2 ? 16 + j - 1 : 16 + j + 1) << "row " << j;
  }
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(cur.at(1, 8, 8 + j), j % 2 ? 8 + j - 1 : 8 + j + 1) << "chroma row " << j;
  }
}

// The chroma rows a field-predicted macroblock at (1, 1) gets from a reference whose samples are 4 * row, with
// the luma field vectors (0, 2) on the top field and (0, -6) on the bottom field: field values 1 and -3, chroma
// half samples +1 and -1 in field rows.
int fieldChromaExpected(int j, int topSelect, int bottomSelect) {
  const int field = j & 1, select = field ? bottomSelect : topSelect;
  const int Y = 2 * (4 + (j >> 1)) + (field ? -1 : 1);  // half samples in field rows; the block starts at field row 4
  const int row = 2 * (Y >> 1) + select;
  auto sample = [](int r) { return 4 * std::clamp(r, 0, 15); };  // rows beyond the picture replicate its last one
  return (Y & 1) ? (sample(row) + sample(row + 2) + 1) >> 1 : sample(row);
}

TEST_P(MotionCompP, FieldChromaKeepsTheHalfSampleOfOddFieldVectors) {
  TestPicture ref(2, 2), cur(2, 2);
  ref.fill([](int, int, int y) { return 4 * y; });
  const McSettings s = settings(ref);
  MacroblockMotion motion;
  motion.fieldPrediction = true;
  motion.topField = {0, 2};
  motion.bottomField = {0, -6};
  for (const auto& [topSelect, bottomSelect] : {std::pair{0, 1}, std::pair{1, 0}}) {
    motion.topFieldSelect = topSelect;
    motion.bottomFieldSelect = bottomSelect;
    predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 1, 1, motion);
    for (int p = 1; p < 3; ++p) {
      for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(cur.at(p, 11, 8 + j), fieldChromaExpected(j, topSelect, bottomSelect))
            << "plane " << p << " row " << j << " selects " << topSelect << bottomSelect;
      }
    }
  }
}

TEST_P(MotionCompP, DestinationRuleWritesAtTheBlockOrIntoABuffer) {
  TestPicture ref(2, 2);
  ref.fillRandom(9);
  const McSettings s = settings(ref);
  const McOperations ops = selectMcOperations(s);
  // Different strides: the destination is the block's first sample of a 16-wide buffer.
  std::vector<std::uint8_t> buffer(16 * 16, 0);
  ops.luma16(s, ref.planes.y, buffer.data(), ref.lumaStride, 16, 16, 0, 2, 0, 0, 0);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) ASSERT_EQ(buffer[static_cast<std::size_t>(16 * j + i)], ref.at(0, 17 + i, j));
  }
  // Equal strides: written at (x, y) of the destination plane.
  TestPicture cur(2, 2);
  ops.chroma8(s, ref.planes.u, cur.planes.u, ref.chromaStride(), ref.chromaStride(), 8, 8, 0, -2, 1, 0);
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(cur.at(1, 8 + i, 8 + j), ref.at(1, 8 + i, 7 + j));
  }
}

TEST_P(MotionCompP, ReferenceUseOffGivesGreyMacroblocks) {
  TestPicture ref(2, 2), cur(2, 2);
  ref.fillRandom(5);
  McSettings s = settings(ref);
  s.referenceEnabled = 0;
  MacroblockMotion motion;
  motion.blocks[0] = {7, 9};
  predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 0, 1, motion);
  copyMacroblock(s, ref.planes, cur.planes, ref.lumaStride, 1, 0);
  for (auto [mbX, mbY] : {std::pair{0, 1}, std::pair{1, 0}}) {
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) ASSERT_EQ(cur.at(0, 16 * mbX + i, 16 * mbY + j), 128);
    }
    for (int p = 1; p < 3; ++p) {
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) ASSERT_EQ(cur.at(p, 8 * mbX + i, 8 * mbY + j), 128);
      }
    }
  }
  EXPECT_EQ(cur.at(0, 0, 0), 0) << "only the predicted macroblocks are written";

  // A field-predicted macroblock: each field fill covers its own rows, so the macroblock is grey and the one
  // below it untouched.
  TestPicture field(2, 2);
  MacroblockMotion fields;
  fields.fieldPrediction = true;
  fields.bottomFieldSelect = 1;
  predictMacroblockP(s, selectMcOperations(s), ref.planes, field.planes, ref.lumaStride, 1, 0, fields);
  for (int p = 0; p < 3; ++p) {
    const int size = p ? 8 : 16;
    for (int j = 0; j < 2 * size; ++j) {
      for (int i = 0; i < size; ++i) ASSERT_EQ(field.at(p, size + i, j), j < size ? 128 : 0) << p << " row " << j;
    }
  }
}

TEST_P(MotionCompP, NotCodedMacroblockCopiesTheColocatedArea) {
  TestPicture ref(2, 2), cur(2, 2);
  ref.fillRandom(6);
  const McSettings s = settings(ref);
  copyMacroblock(s, ref.planes, cur.planes, ref.lumaStride, 1, 1);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) ASSERT_EQ(cur.at(0, 16 + i, 16 + j), ref.at(0, 16 + i, 16 + j));
  }
  for (int p = 1; p < 3; ++p) {
    for (int j = 0; j < 8; ++j) {
      for (int i = 0; i < 8; ++i) ASSERT_EQ(cur.at(p, 8 + i, 8 + j), ref.at(p, 8 + i, 8 + j));
    }
  }
}

TEST_P(MotionCompP, QuarterPelVectorsAreClampedAtTheBorder) {
  TestPicture ref(2, 2), cur(2, 2);
  ref.fillRandom(8);
  const McSettings s = settings(ref, 1);
  // Far left: X clamps to -64, a whole-sample position 16 samples left of the picture (replicated border).
  MacroblockMotion motion;
  motion.blocks[0] = {-30000, 0};
  predictMacroblockP(s, selectMcOperations(s), ref.planes, cur.planes, ref.lumaStride, 0, 0, motion);
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) ASSERT_EQ(cur.at(0, i, j), ref.at(0, 0, j));
  }
}

INSTANTIATE_TEST_SUITE_P(, MotionCompP,
                         ::testing::Values(KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse),
                         [](const ::testing::TestParamInfo<KernelLevel>& info) {
                           return info.param == KernelLevel::Portable ? std::string("Portable")
                                  : info.param == KernelLevel::Mmx    ? std::string("Mmx")
                                                                      : std::string("IntegerSse");
                         });

}  // namespace
}  // namespace nubra::recon
