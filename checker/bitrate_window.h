#pragma once
// The bitrate window: the sizes of the newest video chunks, from which the peak one-second bitrate is taken (the
// sum of the newest chunks that make up one second, the first whole frames per second of them, times 8).

#include "checker/check_state.h"

namespace vettle {

// Empties the window and sets how many of the newest chunks make one second: every index i < framesPerSecond,
// at most the window's size.
void bitrateWindowInit(BitrateWindow& window, float framesPerSecond);
// Adds one video chunk's size; a one-second sum above the peak becomes the peak, noted with the frame count and
// the video time given.
void bitrateWindowAdd(BitrateWindow& window, uint32_t size, int32_t frames, double videoTime);

}  // namespace vettle
