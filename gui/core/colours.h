#pragma once
// Colours as the settings keep them: a 32-bit value whose lowest byte is red, the next green and the third blue
// (0x00BBGGRR). In the settings file a colour is written by its name when it has one ("clBlack") and otherwise as
// "$" and eight upper-case hexadecimal digits.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rendsy::core {

using Colour = uint32_t;

inline constexpr uint8_t redOf(Colour c) { return static_cast<uint8_t>(c & 0xFF); }
inline constexpr uint8_t greenOf(Colour c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline constexpr uint8_t blueOf(Colour c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
inline constexpr Colour colourOf(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 | static_cast<Colour>(blue) << 16;
}

struct NamedColour {
  std::string_view name;
  Colour value;
};
// The colours that have a name, in the order the colour lists offer them.
const std::array<NamedColour, 20>& namedColours();

std::string colourToText(Colour colour);
// A name (ignoring case), "$" and hexadecimal digits, or a decimal number; none for anything else.
std::optional<Colour> colourFromText(std::string_view text);

}  // namespace rendsy::core
