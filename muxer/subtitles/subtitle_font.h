#pragma once
// The face subtitle and menu button pictures are drawn with: "Arial Black" where the system has it, else the
// heaviest sans-serif face it offers, so that the outline band leaves the letters readable.

#include "platform/text_raster/font_match.h"

#include <optional>

inline constexpr char kSubtitleFontFamily[] = "Arial Black";

std::optional<platform::FontFile> findSubtitleFont();

// GDI-style sizing: the em height in pixels of a font of `points` points at 96 pixels an inch, rounded as an
// integer multiply-then-divide rounds (halves away from zero).
int32_t emHeightForPoints(int32_t points);

// The outline pen grows with the frame: 8 pixels for a 480-line frame, never below 3.
int32_t outlinePenWidth(int32_t frameHeight);
