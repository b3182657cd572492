/*
 * Simulates a decoder buffer in bits to find out whether a stream ever drains it. Setup loads the
 * profile's limits and resets the clock; each video chunk then removes its bits, receives the bits
 * that arrived since the previous chunk, and advances the clock by a frame. The lowest level
 * reached is kept in the model, and the final test judges that alone. Occupancy is held both as an
 * integer and as a double, and both must change together.
 */
#include "checker/vbv.h"

#include "checker/start_codes.h"

#include <cstring>

namespace vettle {
namespace {

// The index column must agree with the size cases and the name order used by the profile fit.
constexpr ProfileLimits kProfiles[] = {
    {"HH", 0, 712400, 128, 712400, 262144, 196608},
    {"PT", 1, 3650399, 768, 3650399, 1048576, 786432},
    {"HT", 2, 8388608, 4000, 6951200, 3145728, 2359296},
    {"HD", 3, 29902800, 8000, 29902800, 6291456, 4718592},
};

// Until a chunk carries headers before its VOP, the buffer is refilled as if the rate were unbounded.
constexpr uint32_t kStartQuotient = 51200;
constexpr uint32_t kStartRemainder = 115;

}  // namespace

const ProfileLimits* findProfile(const char* name) {
  for (const ProfileLimits& limits : kProfiles) {
    if (std::strcmp(limits.name, name) == 0) return &limits;
  }
  return nullptr;
}

void vbvInit(VbvModel& vbv, const char* profile, const Report& report) {
  vbv = VbvModel{};
  if (const ProfileLimits* limits = findProfile(profile)) {
    vbv.rate = limits->vbvRate;
    vbv.bufferSize = limits->vbvBuffer;
    vbv.initialOccupancy = limits->vbvInitial;
  } else {
    report.line(" Out of profile vbv verifier check not supported\n");
  }
  vbv.occupancy = vbv.initialOccupancy;
  vbv.occupancyExact = vbv.initialOccupancy;
  vbv.quotient = kStartQuotient;
  vbv.remainder = kStartRemainder;
  vbv.ticksPerSecond = kTicksPerSecond;
  vbv.active = true;
}

void frameClockInit(FrameClock& clock, uint32_t scale, uint32_t rate) {
  clock = FrameClock{};
  clock.scale = scale;
  clock.rate = rate;
}

void vbvAddVideoChunk(VbvModel& vbv, const uint8_t* chunk, uint32_t size, FrameClock& clock) {
  const int64_t vop = findStartCode(chunk, size, kVopStartCode);
  // A VOP at offset 0 and no VOP at all both give 0, so the whole chunk is then charged to the
  // buffer.
  const uint32_t headers = vop > 0 ? static_cast<uint32_t>(vop) : 0;
  if (headers > 0) {
    vbv.quotient = vbv.rate / vbv.ticksPerSecond;
    vbv.remainder = vbv.rate % vbv.ticksPerSecond;
    if (!vbv.headersSeen) {
      // The minimum restarts here, before this chunk's bits leave, so levels reached by earlier
      // chunks do not affect the verdict.
      vbv.minimum = vbv.occupancyExact;
      vbv.headersSeen = true;
    }
  }

  const int64_t removed = static_cast<int64_t>(size - headers) * 8;
  vbv.occupancy -= removed;
  vbv.occupancyExact -= static_cast<double>(removed);
  vbv.bitsRemoved += static_cast<double>(removed);
  // Taken before the refill, when the buffer is at its lowest for this chunk.
  if (vbv.occupancyExact < vbv.minimum) vbv.minimum = vbv.occupancyExact;

  const uint64_t elapsed = clock.now - clock.previous;
  // Whole and fractional bits are added separately to avoid drift. For a rate of 712400 and 2400
  // ticks: 11 x 2400 + 52400 x 2400 / 60000 = 26400 + 2096 = 28496 bits.
  const uint64_t parts = uint64_t{vbv.remainder} * elapsed + vbv.accumulator;
  const uint64_t added = uint64_t{vbv.quotient} * elapsed + parts / vbv.ticksPerSecond;
  vbv.accumulator = parts % vbv.ticksPerSecond;
  vbv.occupancy += static_cast<int64_t>(added);
  vbv.occupancyExact += static_cast<double>(added);
  // A carried fraction counts as one more bit, so a full buffer with a fraction left is clamped
  // too and the fraction dropped.
  if (vbv.occupancy + (vbv.accumulator != 0 ? 1 : 0) > static_cast<int64_t>(vbv.bufferSize)) {
    vbv.occupancy = vbv.bufferSize;
    vbv.occupancyExact = vbv.bufferSize;
    vbv.accumulator = 0;
  }

  // One frame of the video stream later; now × rate is a whole multiple of the rate, so only the frame's own
  // ticks and the carried remainder need dividing.
  clock.previous = clock.now;
  // At 24000/1001 a frame lasts 2502.5 ticks; the carried remainder makes the steps alternate
  // between 2502 and 2503. The rate must not be 0.
  const uint64_t ticks = uint64_t{clock.scale} * kTicksPerSecond + clock.remainder;
  clock.now += ticks / clock.rate;
  clock.remainder = ticks % clock.rate;
}

void runVbvTest(VbvModel& vbv, const Report& report) {
  if (vbv.minimum > 0) {
    report.line("\n VBV TEST PASSED\n");
    return;
  }
  vbv.failed = true;
  // The percentage is negative on underflow: -65536 bits of 262144 print as -25. The buffer size
  // is 0 for an unknown profile, hence the guard against dividing by it.
  const int fullness = vbv.bufferSize ? static_cast<int>(vbv.minimum / vbv.bufferSize * 100) : 0;
  report.line(" VBV TEST FAILED \n");
  report.line(" max underflow was %5.2f bits (or %d%% buffer fullness)\n", 0.0 - vbv.minimum,
              fullness);  // never "-0.00"
}

}  // namespace vettle
