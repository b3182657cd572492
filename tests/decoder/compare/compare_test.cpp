// Decodes every clip of the corpus through the entry as a player does (I420 output, rendering on, a drop chunk at
// the end when the decoder holds a picture back) and compares the pictures the caller's buffer received with the
// reference frames an independent decoder made from the same stream (tests/data/video/NAME.yuv.xz, I420 in display
// order): every reference frame is matched by a delivered picture at most 3 places from its own index at 50 dB or
// better, and the last picture delivered is the stream's last frame. Every kernel level delivers the same bytes.
// Where the chroma is made exactly as the reference's, every delivered picture has the reference's U and V planes.
#include "decoder/dsp/kernel_table.h"
#include "tests/decoder/support/delivered_pictures.h"
#include "tests/decoder/support/fixture_clips.h"
#include "tests/decoder/support/reference_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nubra {
namespace {

// Reordered output delivers a picture up to a few calls away from its place in display order (a reference shown
// once early, before the decoder has seen a B-VOP).
constexpr int kMaxDisplacement = 3;
constexpr double kMinimumDb = 50.0;

class NubraCompare : public ::testing::TestWithParam<std::string> {};

TEST_P(NubraCompare, DeliveredPicturesMatchTheReference) {
  const std::string clip = GetParam();
  const std::vector<uint8_t> reference = test::referenceFrames(clip);
  ASSERT_FALSE(reference.empty());
  const test::DeliveredPictures delivered = test::deliverClip(clip, dsp::KernelLevel::Portable);
  for (size_t i = 0; i < delivered.results.size(); ++i) EXPECT_EQ(delivered.results[i], 0) << "call " << i;
  const size_t frameBytes = delivered.frameBytes;
  ASSERT_GT(frameBytes, 0u);
  ASSERT_EQ(reference.size() % frameBytes, 0u);
  const int frames = int(reference.size() / frameBytes);
  const auto& pictures = delivered.pictures;
  ASSERT_FALSE(pictures.empty());
  auto frameAt = [&](int frame) { return reference.data() + size_t(frame) * frameBytes; };
  // The best agreement of one picture with the pictures of the other sequence near its own place.
  auto bestNear = [&](int place, int count, auto&& agreement) {
    double best = 0;
    for (int at = std::max(0, place - kMaxDisplacement); at <= place + kMaxDisplacement && at < count; ++at)
      best = std::max(best, agreement(at));
    return best;
  };
  for (int frame = 0; frame < frames; ++frame) {
    const double db = bestNear(frame, int(pictures.size()), [&](int at) {
      return test::psnr(pictures[size_t(at)].data(), frameAt(frame), frameBytes);
    });
    EXPECT_GE(db, kMinimumDb) << clip << ": no delivered picture near " << frame << " is that frame";
  }
  // Nothing else is delivered: every picture is a frame of the stream, near its place.
  for (int at = 0; at < int(pictures.size()); ++at) {
    const double db = bestNear(
        at, frames, [&](int frame) { return test::psnr(pictures[size_t(at)].data(), frameAt(frame), frameBytes); });
    EXPECT_GE(db, kMinimumDb) << clip << ": delivered picture " << at << " is no frame near its place";
  }
  const uint8_t* last = reference.data() + size_t(frames - 1) * frameBytes;
  EXPECT_GE(test::psnr(pictures.back().data(), last, frameBytes), kMinimumDb) << clip << ": the last frame is not last";
}

INSTANTIATE_TEST_SUITE_P(Clips, NubraCompare, ::testing::ValuesIn(test::corpusClips()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The vector members reproduce the portable ones: every level delivers the same pictures, byte for byte.
class NubraCompareLevels : public ::testing::TestWithParam<std::string> {};

TEST_P(NubraCompareLevels, EveryLevelDeliversTheSamePictures) {
  const std::string clip = GetParam();
  const auto portable = test::deliverClip(clip, dsp::KernelLevel::Portable);
  for (dsp::KernelLevel level : {dsp::KernelLevel::Mmx, dsp::KernelLevel::IntegerSse}) {
    const auto other = test::deliverClip(clip, level);
    ASSERT_EQ(other.pictures.size(), portable.pictures.size()) << int(level);
    for (size_t i = 0; i < other.pictures.size(); ++i)
      EXPECT_TRUE(other.pictures[i] == portable.pictures[i]) << clip << " level " << int(level) << " picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, NubraCompareLevels, ::testing::ValuesIn(test::corpusClips()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Interlaced quarter-pel clips: the chroma vectors of field-predicted macroblocks follow rules of their own (the
// vertical field component is halved by an arithmetic shift), and with them every U and V plane the caller
// receives, P and B alike, is exactly the reference's, at every kernel level. Luma, which goes through the 16x8
// quarter-pel field prediction, agrees at 50 dB or better.
class NubraCompareChroma : public ::testing::TestWithParam<std::string> {};

TEST_P(NubraCompareChroma, EveryDeliveredPictureHasTheReferenceChroma) {
  const std::string clip = GetParam();
  const std::vector<uint8_t> reference = test::referenceFrames(clip);
  ASSERT_FALSE(reference.empty());
  for (dsp::KernelLevel level : {dsp::KernelLevel::Portable, dsp::KernelLevel::Mmx, dsp::KernelLevel::IntegerSse}) {
    SCOPED_TRACE(int(level));
    const test::DeliveredPictures delivered = test::deliverClip(clip, level);
    const size_t frameBytes = delivered.frameBytes;
    const size_t lumaBytes = size_t(delivered.width) * delivered.height;
    ASSERT_GT(frameBytes, 0u);
    const int frames = int(reference.size() / frameBytes);
    ASSERT_EQ(delivered.pictures.size(), size_t(frames) + 1);  // the first P-VOP comes once more, early
    for (int at = 0; at < int(delivered.pictures.size()); ++at) {
      const uint8_t* picture = delivered.pictures[size_t(at)].data();
      // The frame it shows: the one near its place whose luma it matches best.
      int shown = -1;
      double best = 0;
      for (int frame = std::max(0, at - kMaxDisplacement); frame <= at + kMaxDisplacement && frame < frames; ++frame) {
        const double db = test::psnr(picture, reference.data() + size_t(frame) * frameBytes, lumaBytes);
        if (db > best) {
          best = db;
          shown = frame;
        }
      }
      EXPECT_GE(best, kMinimumDb) << clip << ": picture " << at;
      ASSERT_GE(shown, 0);
      const uint8_t* chroma = reference.data() + size_t(shown) * frameBytes + lumaBytes;
      EXPECT_TRUE(std::equal(picture + lumaBytes, picture + frameBytes, chroma))
          << clip << ": the U and V planes of picture " << at << " are not those of frame " << shown;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, NubraCompareChroma, ::testing::Values("il_qpel_cif"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace nubra
