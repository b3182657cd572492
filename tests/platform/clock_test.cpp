#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(PlatformClock, MonotonicAndAdvancesAcrossASleep) {
  const uint32_t start = platform::monotonicMilliseconds();
  platform::sleepMilliseconds(30);
  const uint32_t elapsed = platform::monotonicMilliseconds() - start;  // unsigned: a wrap in between does no harm
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 60000u);
}
