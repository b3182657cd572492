#pragma once
// The fit of a video to the requested certification profile: picture size and frame rate first, then the
// average and peak bitrates.

#include "checker/check_state.h"

#include <cstdint>

namespace vettle {

inline constexpr int kFitNone = 0;      // the size or the frame rate does not fit
inline constexpr int kFitFull = 1;      // size, frame rate and bitrates fit
inline constexpr int kFitSizeOnly = 2;  // size and frame rate fit, a bitrate is above the profile's limit

// Only the requested profile is tested; limits are inclusive, sizes compare as full 32-bit values. fps is the
// whole frames per second (rate div scale). *profile is set to the requested index unless the result is
// kFitNone. An unknown profile index fits nothing.
int fitProfile(uint32_t width, uint32_t height, int32_t requested, uint32_t fps, uint32_t averageKbit,
               float peakBitrate, int32_t* profile);

// Fits the video to the requested profile and prints the Avg or DOES NOT FIT line numbered `number` (the final
// tests' next number). Without a frame rate (rate or scale 0) nothing fits. The profile met (0..3), or -1.
int32_t fitAndReport(const CheckState& state, uint32_t averageKbit, int number);

}  // namespace vettle
