#pragma once
// The video buffering verifier: every video chunk of the all-chunks pass is played through a model decoder
// buffer that fills at the profile's rate and empties by each chunk's bits; the test fails when the buffer ever
// ran dry. A frame clock in ticks of 1/60000 s paces the arrivals by the video stream's rate and scale.

#include "checker/check_state.h"

namespace vettle {

struct ProfileLimits {
  const char* name;
  int32_t index;
  uint32_t peakBitrate;  // bit/s, one-second peak
  uint32_t averageKbit;  // kbit/s (1024 bits)
  uint32_t vbvRate;      // bit/s
  uint32_t vbvBuffer;    // bits
  uint32_t vbvInitial;   // bits
};

// The profile named exactly so ("HH", "PT", "HT", "HD"), or null.
const ProfileLimits* findProfile(const char* name);

// Sets the model up for the profile: its rate, buffer and initial occupancy; an unknown profile prints
// " Out of profile vbv verifier check not supported" and leaves rate and occupancy 0. Arrivals run at
// 51200 115/60000 bits per tick until the first chunk with headers before its VOP.
void vbvInit(VbvModel& vbv, const char* profile, const Report& report);
// Sets the clock to 0 with the video stream's scale and rate.
void frameClockInit(FrameClock& clock, uint32_t scale, uint32_t rate);
// One video chunk: its bits from the first VOP start code on leave the buffer, then the bits of the elapsed
// ticks arrive (clamped at the buffer size), then the clock moves on by one frame. The clock needs a rate.
void vbvAddVideoChunk(VbvModel& vbv, const uint8_t* chunk, uint32_t size, FrameClock& clock);
// The verdict: "VBV TEST PASSED" when the minimum occupancy stayed above 0, else the failed flag and the
// underflow lines.
void runVbvTest(VbvModel& vbv, const Report& report);

}  // namespace vettle
