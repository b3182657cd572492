#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, truncated to 32 bits: the value wraps after about 49.7 days, so
// differences are taken in unsigned 32-bit arithmetic.
uint32_t monotonicMilliseconds();

void sleepMilliseconds(uint32_t milliseconds);

}  // namespace platform
