#pragma once
// The one reading of a subtitle's style tags, shared by measuring and drawing so both always see the same
// characters in the same styles. A tag is an opener "<" or "{", an optional "/", one of the letters b, i, u, s
// and a closer ">" or "}"; anything else, a lone "<" or ">" included, is text. A tag switches its style on or off
// from that point on, across line breaks, until the matching tag. Bold tags change nothing while bold is forced.

#include <string>
#include <string_view>
#include <vector>

namespace rendsy::core {

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Characters of one style.
struct StyledRun {
  std::u16string text;
  TextStyle style;
  friend bool operator==(const StyledRun&, const StyledRun&) = default;
};
using StyledLine = std::vector<StyledRun>;

// Lines split at CR LF (or LF alone); every line starts in the style the previous one left, the first in `base`.
std::vector<StyledLine> parseTaggedText(std::u16string_view text, TextStyle base);

// The visible characters of a line, without tags.
std::u16string visibleText(const StyledLine& line);

}  // namespace rendsy::core
