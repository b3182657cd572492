/*
 * Reads the system's monotonic clock as wrapping milliseconds and puts the calling thread to
 * sleep.
 */
#include "clock.h"

#include <time.h>
#include <chrono>
#include <thread>

namespace platform {

uint32_t monotonicMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Summed in 64 bits before the cut: 2 s and 500000000 ns give 2500.
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void sleepMilliseconds(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace platform
