// B-VOP prediction modes: direct-mode vector scaling (with a zero distance), field distance adjustment, the
// rounding of the average, grey fill with reference use off, types beyond 3, and buffer bounds for any vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "decoder/dsp/kernel_table.h"
#include "decoder/recon/bvop_prediction.h"
#include "test_picture.h"

namespace nubra::recon {
namespace {

using test::TestPicture;

TEST(BVopPredict, DirectModeVectors) {
  struct Case {
    Vector colocated, delta;
    int trb, trd;
    Vector forward, backward;
  };
  const Case cases[] = {
      {{5, -5}, {0, 0}, 1, 2, {2, -2}, {-2, 2}},
      {{5, -5}, {1, 0}, 1, 2, {3, -2}, {-2, 2}},
      {{7, 3}, {0, -1}, 2, 3, {4, 1}, {-2, -2}},
      {{5, -5}, {0, 0}, 1, 0, {0, 0}, {0, 0}},   // a zero distance takes the scaled terms as 0
      {{5, -5}, {2, 0}, 1, 0, {2, 0}, {-3, 0}},  // MVB = MVF - MVcol where MVD is not 0
      // Extreme vectors with distances around 16 bits: the products need 32 bits and more, the results wrap to 16.
      {{-32768, 32767}, {0, 0}, 65535, 7, {-4681, -4681}, {28087, 28088}},
      {{32767, -32768}, {0, 3}, 70000, 9, {-15060, 7285}, {17709, -25483}},
      {{-32768, 12345}, {0, 0}, 65536, 65537, {-32767, 12344}, {0, 0}},
  };
  for (const Case& c : cases) {
    Vector f{}, b{};
    directVectors(c.colocated, c.delta, c.trb, c.trd, f, b);
    EXPECT_EQ(f.x, c.forward.x) << c.trb << "/" << c.trd;
    EXPECT_EQ(f.y, c.forward.y);
    EXPECT_EQ(b.x, c.backward.x);
    EXPECT_EQ(b.y, c.backward.y);
  }
}

TEST(BVopPredict, FieldDistanceAdjust) {
  EXPECT_EQ(fieldDistanceAdjust(1, 0, 1), 1);
  EXPECT_EQ(fieldDistanceAdjust(1, 0, 0), -1);
  EXPECT_EQ(fieldDistanceAdjust(0, 0, 0), 0);
  EXPECT_EQ(fieldDistanceAdjust(0, 0, 1), 0);
  EXPECT_EQ(fieldDistanceAdjust(0, 1, 0), 1);
  EXPECT_EQ(fieldDistanceAdjust(1, 1, 1), 0);
}

class BVopPrediction : public ::testing::TestWithParam<dsp::KernelLevel> {
 protected:
  BVopPrediction() : forward(2, 2), backward(2, 2), output(2, 2) {
    settings.kernels = &dsp::decoderKernels(GetParam());
    settings.scratch = scratch.get();
    settings.mcWidth = 32;
    settings.mcHeight = 32;
  }

  BPredictionContext context(int mbX, int mbY) {
    return {&settings,
            selectMcOperations(settings),
            {forward.planes, backward.planes, output.planes, forward.lumaStride},
            buffers.get(),
            mbX,
            mbY};
  }

  TestPicture forward, backward, output;
  McSettings settings;
  std::unique_ptr<QuarterPelScratch> scratch = std::make_unique<QuarterPelScratch>();
  std::unique_ptr<BPredictionBuffers> buffers = std::make_unique<BPredictionBuffers>();
};

TEST_P(BVopPrediction, InterpolatedAverageRoundsUp) {
  forward.fill([](int, int, int) { return 10; });
  backward.fill([](int, int, int) { return 11; });
  BMacroblockMotion motion;
  motion.forward = {3, -1};
  motion.backward = {-7, 2};
  predictMacroblockB(context(1, 0), 1, motion, {});
  for (int p = 0; p < 3; ++p) {
    const int size = p ? 8 : 16;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) ASSERT_EQ(output.at(p, size + x, y), 11) << "plane " << p;
    }
  }
  EXPECT_EQ(output.at(0, 0, 0), 0);
}

TEST_P(BVopPrediction, ForwardAndBackwardPredictStraightIntoTheOutput) {
  forward.fillRandom(1);
  backward.fillRandom(2);
  BMacroblockMotion motion;
  motion.forward = {2, 4};    // one sample right, two down
  motion.backward = {-4, 0};  // two samples left
  predictMacroblockB(context(1, 1), 3, motion, {});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(output.at(0, 16 + x, 16 + y), forward.at(0, 17 + x, 18 + y));
  }
  predictMacroblockB(context(0, 1), 2, motion, {});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(output.at(0, x, 16 + y), backward.at(0, x - 2, 16 + y));
  }
  for (int y = 0; y < 8; ++y) {  // chroma (-4 >> 1) | 0 = -2: one chroma sample left
    for (int x = 0; x < 8; ++x) ASSERT_EQ(output.at(1, x, 8 + y), backward.at(1, x - 1, 8 + y));
  }
}

TEST_P(BVopPrediction, FieldChromaKeepsTheHalfSampleOfOddFieldVectors) {
  // Samples 4 * row; forward field vectors (0, 2) on the top field from the reference's top field and (0, -6) on
  // the bottom field from its bottom field: field values 1 and -3, chroma half samples +1 and -1 in field rows.
  forward.fill([](int, int, int y) { return 4 * y; });
  BMacroblockMotion motion;
  motion.fieldPrediction = true;
  motion.forwardTop = {0, 2};
  motion.forwardBottom = {0, -6};
  motion.forwardTopSelect = 0;
  motion.forwardBottomSelect = 1;
  predictMacroblockB(context(1, 1), 3, motion, {});
  for (int j = 0; j < 8; ++j) {
    const int field = j & 1;
    const int Y = 2 * (4 + (j >> 1)) + (field ? -1 : 1);  // half samples in field rows
    const int row = 2 * (Y >> 1) + field;
    auto sample = [](int r) { return 4 * std::min(r, 15); };  // rows below the picture replicate its last one
    EXPECT_EQ(output.at(1, 12, 8 + j), (sample(row) + sample(row + 2) + 1) >> 1) << "row " << j;
  }
}

TEST_P(BVopPrediction, DirectModeAveragesTheScaledPredictions) {
  forward.fillRandom(3);
  backward.fillRandom(4);
  DirectModeInput direct;
  for (auto& v : direct.colocated) v = {4, 0};
  direct.trb = 1;
  direct.trd = 2;
  // MVF = (2, 0): one sample right in the forward reference; MVB = (-2, 0): one sample left in the backward one.
  predictMacroblockB(context(1, 1), 0, BMacroblockMotion{}, direct);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int expected = (forward.at(0, 17 + x, 16 + y) + backward.at(0, 15 + x, 16 + y) + 1) >> 1;
      ASSERT_EQ(output.at(0, 16 + x, 16 + y), expected);
    }
  }
  // A zero distance predicts with MVF = MVD and MVB = 0, without a fault.
  direct.trd = 0;
  predictMacroblockB(context(0, 0), 0, BMacroblockMotion{}, direct);
  EXPECT_EQ(output.at(0, 0, 0), (forward.at(0, 0, 0) + backward.at(0, 0, 0) + 1) >> 1);
}

// A co-located macroblock with one vector gives four equal block vectors, which the prediction may take as one
// vector of the whole macroblock: the luma must be exactly that of the four block predictions, also where the
// border clamp moves some of the blocks and not others, with half- and quarter-sample vectors.
TEST_P(BVopPrediction, DirectModeWithOneColocatedVectorGivesTheFourBlockPredictions) {
  forward.fillRandom(11);
  backward.fillRandom(12);
  struct Case {
    int mbX, mbY;
    Vector colocated, delta;
  };
  // TRB 1, TRD 2: MVF = MVcol / 2 + MVD, MVB = -MVcol / 2 (or MVF - MVcol where MVD is not 0). The picture is 32 x
  // 32, so half-sample positions are clamped to -32 .. 64.
  const Case cases[] = {
      {1, 1, {6, -10}, {0, 0}},  // inside
      {0, 0, {-2, 3}, {1, 0}},   // inside, odd positions
      {1, 1, {40, 0}, {0, 0}},   // the forward right blocks clamped, the left ones not
      {1, 1, {0, 42}, {0, 1}},   // the forward bottom blocks clamped
      {0, 0, {-66, 0}, {0, 0}},  // the forward macroblock clamped at the left
      {0, 1, {-100, 100}, {0, 0}}, {1, 0, {120, -130}, {3, -3}}, {0, 0, {-32767, 32767}, {0, 0}},
  };
  DirectModeInput direct;
  direct.trb = 1;
  direct.trd = 2;
  for (int quarter = 0; quarter < 2; ++quarter) {
    settings.quarterSample = quarter;
    const McOperations ops = selectMcOperations(settings);
    for (const Case& c : cases) {
      for (auto& v : direct.colocated) v = c.colocated;
      BMacroblockMotion motion;
      motion.forward = c.delta;
      predictMacroblockB(context(c.mbX, c.mbY), 0, motion, direct);
      Vector f{}, b{};
      directVectors(c.colocated, c.delta, direct.trb, direct.trd, f, b);
      std::uint8_t fromForward[256], fromBackward[256];
      const int x = 16 * c.mbX, y = 16 * c.mbY;
      for (int block = 0; block < 4; ++block) {
        const int bx = 8 * (block & 1), by = 8 * (block >> 1);
        ops.luma8(settings, forward.planes.y, fromForward + 16 * by + bx, forward.lumaStride, 16, x + bx, y + by, f.x,
                  f.y, 0, 0);
        ops.luma8(settings, backward.planes.y, fromBackward + 16 * by + bx, backward.lumaStride, 16, x + bx, y + by,
                  b.x, b.y, 0, 0);
      }
      for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
          ASSERT_EQ(output.at(0, x + i, y + j), (fromForward[16 * j + i] + fromBackward[16 * j + i] + 1) >> 1)
              << "quarter " << quarter << " vector " << c.colocated.x << "," << c.colocated.y << " at " << i << ","
              << j;
        }
      }
    }
  }
}

TEST_P(BVopPrediction, ReferenceUseOffGivesGreyAndTypesBeyondThreeNothing) {
  forward.fillRandom(5);
  backward.fillRandom(6);
  settings.referenceEnabled = 0;
  for (int type = 0; type < 4; ++type) {
    output.fill([](int, int, int) { return 0; });
    predictMacroblockB(context(1, 0), type, BMacroblockMotion{}, DirectModeInput{});
    EXPECT_EQ(output.at(0, 16, 0), 128) << type;
    EXPECT_EQ(output.at(0, 31, 15), 128) << type;
    EXPECT_EQ(output.at(2, 15, 7), 128) << type;
  }
  settings.referenceEnabled = 1;
  output.fill([](int, int, int) { return 9; });
  predictMacroblockB(context(0, 0), 4, BMacroblockMotion{}, DirectModeInput{});
  EXPECT_EQ(output.at(0, 0, 0), 9);
}

TEST_P(BVopPrediction, AnyVectorInAnyModeStaysInsideTheBuffers) {
  forward.fillRandom(7);
  backward.fillRandom(8);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> component(-32768, 32767), distance(-3, 6), bit(0, 1);
  auto pick = [&] {
    return Vector{static_cast<std::int16_t>(component(rng)), static_cast<std::int16_t>(component(rng))};
  };
  for (int quarter = 0; quarter < 2; ++quarter) {
    settings.quarterSample = quarter;
    for (int i = 0; i < 1500; ++i) {
      BMacroblockMotion m;
      m.fieldPrediction = bit(rng);
      m.forward = pick();
      m.backward = pick();
      m.forwardTop = pick();
      m.forwardBottom = pick();
      m.backwardTop = pick();
      m.backwardBottom = pick();
      m.forwardTopSelect = bit(rng);
      m.forwardBottomSelect = bit(rng);
      m.backwardTopSelect = bit(rng);
      m.backwardBottomSelect = bit(rng);
      DirectModeInput d;
      for (auto& v : d.colocated) v = pick();
      d.colocatedTop = pick();
      d.colocatedBottom = pick();
      d.trb = distance(rng);
      d.trd = distance(rng);
      d.trbField = distance(rng);
      d.trdField = distance(rng);
      d.topFieldFirst = bit(rng);
      predictMacroblockB(context(i % 2, (i / 2) % 2), i % 4, m, d);
    }
  }
  SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(, BVopPrediction,
                         ::testing::Values(dsp::KernelLevel::Portable, dsp::KernelLevel::Mmx,
                                           dsp::KernelLevel::IntegerSse),
                         [](const ::testing::TestParamInfo<dsp::KernelLevel>& info) {
                           return info.param == dsp::KernelLevel::Portable ? std::string("Portable")
                                  : info.param == dsp::KernelLevel::Mmx    ? std::string("Mmx")
                                                                           : std::string("IntegerSse");
                         });

}  // namespace
}  // namespace nubra::recon
