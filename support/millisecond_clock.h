#pragma once
// The millisecond time source of the log time stamps, and a plain sleep.

#include <cstdint>

class MillisecondClock {
 public:
  // Milliseconds of a monotonic clock as an unsigned 32-bit number: it wraps after about 49.7 days, so callers
  // subtract readings in unsigned 32-bit arithmetic. Safe to call from several threads at once.
  uint32_t now() const;
};

// Suspends the calling thread for the given number of milliseconds.
void sleepMs(uint32_t milliseconds);
