// Lazy border filling: a prediction from a reference whose border is filled on demand equals the prediction
// from the same reference with its whole border padded beforehand, for random vectors and positions, over
// several pictures (the flags of one picture must not leak into the next), with picture sizes that are and are
// not multiples of 16.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "decoder/c311/edge_emulation.h"
#include "decoder/c311/motion_vectors.h"
#include "decoder/c311/picture.h"
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/c311/bordered_picture.h"

namespace nubra::c311 {
namespace {

using testing::BorderedPicture;

// Every sample of the bordered area takes the value of the nearest visible sample.
void padFully(uint8_t* origin, int stride, int width, int height, int border) {
  for (int y = -border; y < height + border; ++y)
    for (int x = -border; x < width + border; ++x)
      origin[y * stride + x] = origin[std::clamp(y, 0, height - 1) * stride + std::clamp(x, 0, width - 1)];
}

void randomise(BorderedPicture& picture, std::mt19937& random) {
  std::uniform_int_distribution<int> sample(0, 255);
  for (uint8_t& b : picture.storage) b = static_cast<uint8_t>(sample(random));
}

void copyVisible(const BorderedPicture& from, BorderedPicture& to, int width, int height) {
  for (int y = 0; y < height; ++y)
    std::memcpy(to.planes.y + y * to.lumaStride, from.planes.y + y * from.lumaStride, static_cast<size_t>(width));
  for (int y = 0; y < height / 2; ++y) {
    std::memcpy(to.planes.u + y * to.chromaStride, from.planes.u + y * from.chromaStride,
                static_cast<size_t>(width / 2));
    std::memcpy(to.planes.v + y * to.chromaStride, from.planes.v + y * from.chromaStride,
                static_cast<size_t>(width / 2));
  }
}

bool sameBlock(const uint8_t* a, const uint8_t* b, int stride, int size) {
  for (int y = 0; y < size; ++y)
    if (std::memcmp(a + y * stride, b + y * stride, static_cast<size_t>(size)) != 0) return false;
  return true;
}

TEST(Nubra311EdgeEmulation, LazyFillingEqualsAFullyPaddedReference) {
  const dsp::DecoderKernelTable& kernels = dsp::decoderKernels(dsp::KernelLevel::Portable);
  std::mt19937 random(311);
  for (const auto& [width, height] : {std::pair{48, 32}, std::pair{40, 24}, std::pair{176, 144}, std::pair{24, 40}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    PictureState state;
    setupPictureState(state, width, height);
    BorderedPicture lazy(width, height), padded(width, height);
    BorderedPicture currentLazy(width, height), currentPadded(width, height);
    for (int picture = 0; picture < 4; ++picture) {
      // A new reference: new visible samples, and a border holding garbage (for the lazy one: whatever the
      // previous picture's filling left there).
      randomise(padded, random);
      if (picture == 0) randomise(lazy, random);
      copyVisible(padded, lazy, width, height);
      padFully(padded.planes.y, padded.lumaStride, width, height, 16);
      padFully(padded.planes.u, padded.chromaStride, width / 2, height / 2, 8);
      padFully(padded.planes.v, padded.chromaStride, width / 2, height / 2, 8);
      clearEdgeFlags(state.edgeDone);
      std::uniform_int_distribution<int> component(-63, 63), column(0, state.mbWidth - 1), row(0, state.mbHeight - 1);
      for (int n = 0; n < 400; ++n) {
        state.roundingType = n & 1;
        const Vector311 v{static_cast<int16_t>(component(random)), static_cast<int16_t>(component(random))};
        const int mx = n % 7 == 0 ? state.mbWidth - 1 : column(random);
        const int my = n % 5 == 0 ? state.mbHeight - 1 : row(random);
        const PictureTargets lazyTargets{currentLazy.planes, lazy.planes};
        motionCompensate311(state, lazyTargets, kernels.halfpel, v, mx, my);
        // The same prediction straight from the padded reference.
        const PredictionPositions p = predictionPositions(v, mx, my, width, height);
        const PlaneSet& ref = padded.planes;
        const PlaneSet& cur = currentPadded.planes;
        kernels.halfpel.block16x16[state.roundingType][(p.lumaX & 1) + 2 * (p.lumaY & 1)](
            ref.y + (p.lumaY >> 1) * ref.lumaStride + (p.lumaX >> 1), cur.y + 16 * my * cur.lumaStride + 16 * mx,
            ref.lumaStride, cur.lumaStride);
        const auto chroma = kernels.halfpel.block8x8[state.roundingType][(p.chromaX & 1) + 2 * (p.chromaY & 1)];
        const int refOffset = (p.chromaY >> 1) * ref.chromaStride + (p.chromaX >> 1);
        const int curOffset = 8 * my * cur.chromaStride + 8 * mx;
        chroma(ref.u + refOffset, cur.u + curOffset, ref.chromaStride, cur.chromaStride);
        chroma(ref.v + refOffset, cur.v + curOffset, ref.chromaStride, cur.chromaStride);

        const PlaneSet& got = currentLazy.planes;
        ASSERT_TRUE(sameBlock(got.y + 16 * my * got.lumaStride + 16 * mx, cur.y + 16 * my * cur.lumaStride + 16 * mx,
                              cur.lumaStride, 16))
            << "picture " << picture << " mb " << mx << "," << my << " v " << v.x << "," << v.y;
        ASSERT_TRUE(sameBlock(got.u + curOffset, cur.u + curOffset, cur.chromaStride, 8))
            << "picture " << picture << " mb " << mx << "," << my << " v " << v.x << "," << v.y;
        ASSERT_TRUE(sameBlock(got.v + curOffset, cur.v + curOffset, cur.chromaStride, 8))
            << "picture " << picture << " mb " << mx << "," << my << " v " << v.x << "," << v.y;
      }
    }
  }
}

TEST(Nubra311EdgeEmulation, FillsEachSegmentOncePerPictureAndOnlyWhereRead) {
  constexpr int kWidth = 64, kHeight = 48;
  PictureState state;
  setupPictureState(state, kWidth, kHeight);
  BorderedPicture reference(kWidth, kHeight, 0);
  for (int y = 0; y < kHeight; ++y) std::memset(reference.planes.y + y * reference.lumaStride, 100 + y, kWidth);
  clearEdgeFlags(state.edgeDone);
  // Inside the picture: nothing is filled.
  emulateEdges(state.edgeDone, reference.planes, kWidth, kHeight, 32, 32, 16, 16);
  EXPECT_EQ(std::count(state.edgeDone.left.begin(), state.edgeDone.left.end(), 1), 0);
  EXPECT_EQ(reference.planes.y[-1], 0);
  // 15 samples left of column 0 in macroblock row 1.
  emulateEdges(state.edgeDone, reference.planes, kWidth, kHeight, -30, 32, -15, 16);
  // The area read spans rows 16..32 (one row more than the block, as for a half-sample position): segments 1, 2.
  EXPECT_EQ(state.edgeDone.left, (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_EQ(reference.planes.y[16 * reference.lumaStride - 16], 100 + 16);
  EXPECT_EQ(state.edgeDone.corners[0], 0);
  // The top-left corner once the area reaches it.
  emulateEdges(state.edgeDone, reference.planes, kWidth, kHeight, -30, -30, -15, -15);
  EXPECT_EQ(state.edgeDone.corners[0], 1);
  EXPECT_EQ(reference.planes.y[-16 * reference.lumaStride - 16], 100);
}

// The flags are sized from the picture: the largest picture has a flag for each of its 128 segments per edge, and
// the segments at its far right and bottom are filled like any other.
TEST(Nubra311EdgeEmulation, LargestPictureHasAFlagForEverySegment) {
  constexpr int kSide = 2048;
  PictureState state;
  setupPictureState(state, kSide, kSide);
  EXPECT_EQ(state.edgeDone.top.size(), 128u);
  EXPECT_EQ(state.edgeDone.bottom.size(), 128u);
  EXPECT_EQ(state.edgeDone.left.size(), 128u);
  EXPECT_EQ(state.edgeDone.right.size(), 128u);
  BorderedPicture reference(kSide, kSide, 0);
  const PlaneSet& p = reference.planes;
  p.y[(kSide - 1) * p.lumaStride + kSide - 1] = 200;
  p.u[(kSide / 2 - 1) * p.chromaStride + kSide / 2 - 1] = 90;
  clearEdgeFlags(state.edgeDone);
  const PredictionPositions at = predictionPositions({63, 63}, 127, 127, kSide, kSide);
  emulateEdges(state.edgeDone, p, kSide, kSide, at.lumaX, at.lumaY, at.chromaX, at.chromaY);
  EXPECT_EQ(state.edgeDone.right[127], 1);
  EXPECT_EQ(state.edgeDone.bottom[127], 1);
  EXPECT_EQ(state.edgeDone.corners[3], 1);
  EXPECT_EQ(p.y[(kSide - 1) * p.lumaStride + kSide + 15], 200);
  EXPECT_EQ(p.y[(kSide + 15) * p.lumaStride + kSide - 1], 200);
  EXPECT_EQ(p.y[(kSide + 15) * p.lumaStride + kSide + 15], 200);
  EXPECT_EQ(p.u[(kSide / 2 + 7) * p.chromaStride + kSide / 2 + 7], 90);
}

}  // namespace
}  // namespace nubra::c311
