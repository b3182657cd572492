#include "support/millisecond_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, NowAdvancesAtLeastAsLongAsTheSleep) {
  MillisecondClock clock;
  for (const uint32_t pause : {0u, 1u, 25u}) {
    const uint32_t before = clock.now();
    sleepMs(pause);
    const uint32_t elapsed = clock.now() - before;  // unsigned, so a wrap in between does no harm
    EXPECT_GE(elapsed, pause);
    EXPECT_LT(elapsed, 60000u);
  }
}

}  // namespace
