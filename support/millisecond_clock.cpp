/*
 * Hands both calls straight to the platform layer, keeping no state.
 */
#include "millisecond_clock.h"

#include "platform/clock.h"

uint32_t MillisecondClock::now() const { return platform::monotonicMilliseconds(); }

void sleepMs(uint32_t milliseconds) { platform::sleepMilliseconds(milliseconds); }
