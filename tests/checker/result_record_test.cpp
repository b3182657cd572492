// The record's duration: the length in frames over the frame rate rate / scale, in whole seconds, computed exactly
// (a single-precision frame rate loses a second on whole-second lengths at NTSC-style rates).

#include "checker/result_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace vettle;

TEST(ResultRecord, DurationIsTheExactRatioTruncated) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    uint32_t frames, rate, scale;
    int32_t seconds;
  };
  const Case cases[] = {
      {30000, 30000, 1001, 1001},  // exactly 1001 s
      {60000, 60000, 1001, 1001},
      {2997, 2997, 100, 100},
      {1798, 30000, 1001, 59},  // 59.99... s
      {30, 30000, 1001, 1},
      {29, 30000, 1001, 0},
      {90000, 25, 1, 3600},
      {0, 25, 1, 0},
      {100, 0, 1, 0},  // no frame rate
      {100, 25, 0, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1},
      {0x7FFFFFFFu, 1, 1, kMax},
      {0x80000000u, 1, 1, kMax},  // past the field: its limit
      {0xFFFFFFFFu, 1, 0xFFFFFFFFu, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + "/" + std::to_string(c.scale));
    CheckSummary summary;
    summary.opened = true;
    summary.durationFrames = c.frames;
    summary.rate = c.rate;
    summary.scale = c.scale;
    VideoInformation info{};
    fillVideoInformation(summary, info);
    EXPECT_EQ(info.duration, c.seconds);
  }
}

}  // namespace
