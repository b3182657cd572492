// B-VOP prediction modes: direct-mode vector scaling (with a zero distance, and in field rows in field direct
// mode), field distance adjustment, the rounding of the average, the bidirectional modes against their two
// predictions, grey fill with reference use off (field prediction too), types beyond 3, and buffer bounds for any
// vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// Field direct mode scales in field rows: the co-located vertical components (frame rows, twice the field value)
// are halved, scaled, given the delta and doubled back. Scaling the frame-row values instead truncates at other
// places and adds only half of the delta.
TEST(BVopPredict, FieldDirectModeVectorsScaleFieldRows) {
  struct Case {
    Vector colocated, delta;
    int trb, trd;
    Vector forward, backward;
  };
  const Case cases[] = {
      {{0, 8}, {0, 2}, 2, 4, {0, 8}, {0, 0}},       // field rows 4 -> 2 + 2
      {{4, -16}, {0, 2}, 2, 4, {2, -4}, {-2, 12}},  // MVB = MVF - MVcol in field rows where the delta is not 0
      {{0, 6}, {0, 0}, 1, 4, {0, 0}, {0, -4}},      // 3 / 4 truncates to 0; (1 - 4) * 3 / 4 to -2
      {{-2, -10}, {0, 0}, 3, 4, {-1, -6}, {0, 2}},  // -15 / 4 = -3, -5 / 4 = -1 (toward zero)
      {{4, 8}, {1, 1}, 1, 0, {1, 2}, {-3, -6}},     // a zero distance: MVF = MVD, MVB = MVD - MVcol
  };
  for (const Case& c : cases) {
    Vector f{}, b{};
    fieldDirectVectors(c.colocated, c.delta, c.trb, c.trd, f, b);
    EXPECT_EQ(f.x, c.forward.x) << c.colocated.y << " " << c.trb << "/" << c.trd;
    EXPECT_EQ(f.y, c.forward.y) << c.colocated.y << " " << c.trb << "/" << c.trd;
    EXPECT_EQ(b.x, c.backward.x) << c.colocated.y << " " << c.trb << "/" << c.trd;
    EXPECT_EQ(b.y, c.backward.y) << c.colocated.y << " " << c.trb << "/" << c.trd;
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

// The interpolated and direct modes give the rounded-up average of their two predictions, whichever way the
// prediction writes them (into buffers, or the first into the output and the second averaged in): each
// direction predicted on its own by the block operations, then averaged, on every plane. Direct mode with one
// co-located vector may predict the four alike luma blocks as one macroblock; that must give exactly the four
// block predictions, also where the border clamp moves some of the blocks and not others.
TEST_P(BVopPrediction, BidirectionalModesGiveTheAverageOfTheirTwoPredictions) {
  forward.fillRandom(11);
  backward.fillRandom(12);
  struct Case {
    int type;  // 0 direct, 1 interpolated
    int mbX, mbY;
    Vector vectors[4];  // direct: the co-located block vectors; interpolated: forward, backward
    Vector delta;       // direct: MVD
  };
  // Direct: TRB 1, TRD 2, so MVF = MVcol / 2 + MVD, MVB = -MVcol / 2 (or MVF - MVcol where MVD is not 0). The
  // picture is 32 x 32, so half-sample luma positions are clamped to -32 .. 64.
  const Case cases[] = {
      {0, 1, 1, {{6, -10}, {6, -10}, {6, -10}, {6, -10}}, {0, 0}},  // inside
      {0, 0, 0, {{-2, 3}, {-2, 3}, {-2, 3}, {-2, 3}}, {1, 0}},      // inside, odd positions
      {0, 1, 1, {{40, 0}, {40, 0}, {40, 0}, {40, 0}}, {0, 0}},      // forward right blocks clamped, left not
      {0, 1, 1, {{0, 42}, {0, 42}, {0, 42}, {0, 42}}, {0, 1}},      // forward bottom blocks clamped
      {0, 0, 0, {{-66, 0}, {-66, 0}, {-66, 0}, {-66, 0}}, {0, 0}},  // forward macroblock clamped at the left
      {0, 0, 1, {{-100, 100}, {-100, 100}, {-100, 100}, {-100, 100}}, {0, 0}},
      {0, 0, 0, {{-32767, 32767}, {-32767, 32767}, {-32767, 32767}, {-32767, 32767}}, {0, 0}},
      {0, 1, 0, {{5, -3}, {-7, 2}, {0, 9}, {40, -41}}, {3, -3}},  // four vectors, one block clamped
      {0, 0, 1, {{1, 1}, {1, 1}, {1, 1}, {2, 1}}, {0, 0}},        // four vectors, nearly alike
      {1, 1, 1, {{3, -5}, {-7, 2}}, {0, 0}},                      // odd positions, odd chroma
      {1, 0, 0, {{-40, 70}, {90, -33}}, {0, 0}},                  // both directions clamped
      {1, 1, 0, {{0, 0}, {1, 1}}, {0, 0}},
  };
  for (int quarter = 0; quarter < 2; ++quarter) {
    settings.quarterSample = quarter;
    const McOperations ops = selectMcOperations(settings);
    for (const Case& c : cases) {
      DirectModeInput direct;
      direct.trb = 1;
      direct.trd = 2;
      BMacroblockMotion motion;
      Vector forwardVectors[4], backwardVectors[4];
      if (c.type == 0) {
        for (int block = 0; block < 4; ++block) {
          direct.colocated[block] = c.vectors[block];
          directVectors(c.vectors[block], c.delta, direct.trb, direct.trd, forwardVectors[block],
                        backwardVectors[block]);
        }
        motion.forward = c.delta;
      } else {
        motion.forward = c.vectors[0];
        motion.backward = c.vectors[1];
      }
      output.fill([](int, int, int) { return 0; });
      predictMacroblockB(context(c.mbX, c.mbY), c.type, motion, direct);

      // Each direction on its own: the luma blocks, and the chroma vector by the mode's rule.
      const int x = 16 * c.mbX, y = 16 * c.mbY;
      std::uint8_t expected[2][3][256];
      for (int d = 0; d < 2; ++d) {
        const TestPicture& ref = d ? backward : forward;
        int cx, cy;
        if (c.type == 0) {
          const Vector* v = d ? backwardVectors : forwardVectors;
          int sx = 0, sy = 0;
          for (int block = 0; block < 4; ++block) {
            const int bx = 8 * (block & 1), by = 8 * (block >> 1);
            ops.luma8(settings, ref.planes.y, expected[d][0] + 16 * by + bx, ref.lumaStride, 16, x + bx, y + by,
                      v[block].x, v[block].y, 0, 0);
            sx += quarter ? v[block].x / 2 : v[block].x;
            sy += quarter ? v[block].y / 2 : v[block].y;
          }
          cx = chromaFromSum(sx);
          cy = chromaFromSum(sy);
        } else {
          const Vector v = c.vectors[d];
          ops.luma16(settings, ref.planes.y, expected[d][0], ref.lumaStride, 16, x, y, v.x, v.y, 0, 0);
          cx = quarter ? chromaFromQuarterSample(v.x) : chromaFromHalfSample(v.x);
          cy = quarter ? chromaFromQuarterSample(v.y) : chromaFromHalfSample(v.y);
        }
        ops.chroma8(settings, ref.planes.u, expected[d][1], ref.chromaStride(), 8, x / 2, y / 2, cx, cy, 1, 0);
        ops.chroma8(settings, ref.planes.v, expected[d][2], ref.chromaStride(), 8, x / 2, y / 2, cx, cy, 1, 0);
      }
      for (int p = 0; p < 3; ++p) {
        const int size = p ? 8 : 16, px = p ? x / 2 : x, py = p ? y / 2 : y;
        for (int j = 0; j < size; ++j) {
          for (int i = 0; i < size; ++i) {
            const int k = size * j + i;
            ASSERT_EQ(output.at(p, px + i, py + j), (expected[0][p][k] + expected[1][p][k] + 1) >> 1)
                << "type " << c.type << " quarter " << quarter << " vector " << c.vectors[0].x << "," << c.vectors[0].y
                << " plane " << p << " at " << i << "," << j;
          }
        }
      }
    }
  }
}

// Field direct mode over a field-predicted co-located macroblock: each field of each reference predicted with
// its own scaled vector from the field its select names, then averaged.
TEST_P(BVopPrediction, FieldDirectModePredictsEachFieldWithItsScaledVector) {
  forward.fillRandom(10);
  backward.fillRandom(11);
  BMacroblockMotion motion;
  motion.fieldPrediction = true;
  motion.forward = {0, 2};  // the delta
  motion.forwardTopSelect = 0;
  motion.forwardBottomSelect = 1;
  motion.backwardTopSelect = 0;
  motion.backwardBottomSelect = 1;
  DirectModeInput direct;
  direct.colocatedTop = {0, 8};
  direct.colocatedBottom = {4, -16};
  direct.trbField = 2;
  direct.trdField = 4;
  direct.topFieldFirst = 1;
  // Top field: forward (0, 8), two field rows down; backward (0, 0). Bottom field: forward (2, -4), one sample
  // right and one field row up; backward (-2, 12), one sample left and three field rows down.
  predictMacroblockB(context(1, 1), 0, motion, direct);
  for (int j = 0; j < 16; ++j) {
    const bool bottom = j & 1;
    for (int x = 0; x < 16; ++x) {
      const int f = bottom ? forward.at(0, 17 + x, 14 + j) : forward.at(0, 16 + x, 20 + j);
      const int b = bottom ? backward.at(0, 15 + x, 22 + j) : backward.at(0, 16 + x, 16 + j);
      ASSERT_EQ(output.at(0, 16 + x, 16 + j), (f + b + 1) >> 1) << "row " << j << " column " << x;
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

// With reference use off a field-predicted macroblock is grey in every mode, and the fills of its fields stay
// inside the prediction buffers of the interpolated and direct modes (a fill of whole blocks at the doubled field
// stride would run twice their length).
TEST_P(BVopPrediction, ReferenceUseOffFillsFieldsInsideThePredictionBuffers) {
  struct Guarded {
    BPredictionBuffers buffers;
    std::uint8_t guard[512];
  };
  auto guarded = std::make_unique<Guarded>();
  std::fill(std::begin(guarded->guard), std::end(guarded->guard), std::uint8_t{0x5A});
  forward.fillRandom(3);
  backward.fillRandom(4);
  settings.referenceEnabled = 0;
  BMacroblockMotion motion;
  motion.fieldPrediction = true;
  motion.forwardBottomSelect = motion.backwardBottomSelect = 1;
  for (int type = 0; type < 4; ++type) {
    output.fill([](int, int, int) { return 0; });
    BPredictionContext c = context(1, 1);
    c.buffers = &guarded->buffers;
    predictMacroblockB(c, type, motion, DirectModeInput{});
    for (int p = 0; p < 3; ++p) {
      const int size = p ? 8 : 16;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) ASSERT_EQ(output.at(p, size + x, size + y), 128) << "type " << type;
      }
    }
    for (std::uint8_t g : guarded->guard) ASSERT_EQ(g, 0x5A) << "type " << type;
  }
}

TEST_P(BVopPrediction, AnyVectorInAnyModeStaysInsideTheBuffers) {
  forward.fillRandom(7);
  backward.fillRandom(8);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> component(-32768, 32767), distance(-3, 6), bit(0, 1);
  auto pick = [&] {
    return Vector{static_cast<std::int16_t>(component(rng)), static_cast<std::int16_t>(component(rng))};
  };
  for (int variant = 0; variant < 4; ++variant) {
    settings.quarterSample = variant & 1;
    settings.referenceEnabled = variant < 2 ? 1 : 0;  // the grey fills too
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
