#pragma once
// What the subtitle suites share: the pinned font and the fixture folder.

#include "platform/text_raster/font_match.h"

#include <string>

namespace subtitletest {

// Tests draw with one known face, so that expectations derived from its measurements hold on every machine.
inline const char* const kPinnedFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

inline platform::FontFile pinnedFont() { return {kPinnedFontPath, 0, "DejaVu Sans", true}; }

inline std::string textFixture(const std::string& name) { return std::string(PEMU_TEST_DATA_DIR) + "/text/" + name; }

}  // namespace subtitletest
