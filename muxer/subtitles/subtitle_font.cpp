/*
 * Picks the subtitle face and derives the font and outline sizes in pixels from points and frame
 * height.
 */
#include "muxer/subtitles/subtitle_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::optional<platform::FontFile> findSubtitleFont() {
  auto font = platform::matchFont({kSubtitleFontFamily, platform::FontWeight::Black, false});
  if (font && font->familyMatched) return font;
  auto heavySans = platform::matchFont({"sans-serif", platform::FontWeight::Black, false});
  return heavySans ? heavySans : font;
}

// Adding half the divisor rounds to the nearest pixel: 11 points give (1056 + 36) / 72 = 15.
int32_t emHeightForPoints(int32_t points) {
  const int64_t product = static_cast<int64_t>(points) * 96;
  const int64_t rounded = (std::llabs(product) + 36) / 72;
  return static_cast<int32_t>(product < 0 ? -rounded : rounded);
}

int32_t outlinePenWidth(int32_t frameHeight) {
  if (frameHeight <= 0) return 3;
  // Fractions are dropped: 576 lines give 9.6, so 9.
  const double width = 1.0 / (480.0 / frameHeight) * 8.0;
  return std::max(3, static_cast<int32_t>(std::trunc(width)));
}
