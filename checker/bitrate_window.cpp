#include "checker/bitrate_window.h"

namespace vettle {

void bitrateWindowInit(BitrateWindow& window, float framesPerSecond) {
  window = BitrateWindow{};
  int span = 0;
  while (span < kWindowSize && static_cast<float>(span) < framesPerSecond) ++span;
  window.span = span;
}

void bitrateWindowAdd(BitrateWindow& window, uint32_t size, int32_t frames, double videoTime) {
  // The ring holds the newest size at `head`; the entry `span` places older than the new one leaves the sum.
  window.head = (window.head + kWindowSize - 1) % kWindowSize;
  if (window.span > 0) {
    const uint32_t leaving = window.sizes[(window.head + window.span) % kWindowSize];
    window.sum = window.sum + size - leaving;
  }
  window.sizes[window.head] = size;
  const double bits = static_cast<double>(window.sum) * 8;
  if (bits > window.peak) {
    window.peak = static_cast<float>(bits);
    window.peakFrame = frames;
    window.peakTime = videoTime;
  }
}

}  // namespace vettle
