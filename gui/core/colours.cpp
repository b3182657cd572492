/*
 * Turns colours into text and back, searching one shared name table first and falling back to
 * numbers, so that values up to 0xFFFFFF read back unchanged.
 */
#include "gui/core/colours.h"

#include <charconv>
#include <cstdio>

namespace rendsy::core {

const std::array<NamedColour, 20>& namedColours() {
  // Red sits in the lowest byte and blue in the third, so clRed is 0x0000FF.
  static const std::array<NamedColour, 20> colours{{
      {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
      {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
  }};
  return colours;
}

std::string colourToText(Colour colour) {
  for (const NamedColour& named : namedColours())
    if (named.value == colour) return std::string(named.name);
  char text[16];
  // Zeros pad the number to eight digits: 0x123456 becomes "$00123456", and the dollar sign makes
  // colourFromText read it as hexadecimal.
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(colour));
  return text;
}

std::optional<Colour> colourFromText(std::string_view text) {
  for (const NamedColour& named : namedColours()) {
    if (named.name.size() != text.size()) continue;
    bool same = true;
    // Setting bit 0x20 folds the case of ASCII letters, so "CLRED" matches clRed.
    for (size_t i = 0; i < text.size() && same; ++i) same = (named.name[i] | 0x20) == (text[i] | 0x20);
    if (same) return named.value;
  }
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int base = 10;
  if (text[0] == '$') {
    ++first;
    base = 16;
  }
  if (first == last) return std::nullopt;
  const auto result = std::from_chars(first, last, value, base);
  // from_chars stops at the first character that is no digit of the base, so the end must be
  // reached too: "12" passes, "12px" does not.
  if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
  // Only the three colour bytes are meaningful; values with a fourth byte name system colours elsewhere.
  if (value > 0xFFFFFF) return std::nullopt;
  return value;
}

}  // namespace rendsy::core
