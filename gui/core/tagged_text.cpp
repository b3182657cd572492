/*
 * Splits tagged text into lines of runs in one pass, carrying a single current style along.
 * tagLength decides whether a tag starts at a position; if so, the style changes and the tag is
 * skipped, otherwise one character is appended. Line breaks start a new line but leave the style
 * alone.
 */
#include "gui/core/tagged_text.h"

namespace rendsy::core {

namespace {

// The null result for other letters also serves tagLength as its test for a valid tag letter.
bool* styleFlag(TextStyle& style, char16_t letter) {
  switch (letter) {
    case u'b':
      return &style.bold;
    case u'i':
      return &style.italic;
    case u'u':
      return &style.underline;
    case u's':
      return &style.strikeout;
    default:
      return nullptr;
  }
}

// The length of the tag at `i` (3 or 4), or 0 when none starts there.
size_t tagLength(std::u16string_view text, size_t i) {
  if (text[i] != u'<' && text[i] != u'{') return 0;
  size_t j = i + 1;
  if (j < text.size() && text[j] == u'/') ++j;
  if (j + 1 >= text.size()) return 0;
  TextStyle probe;
  if (!styleFlag(probe, text[j])) return 0;
  if (text[j + 1] != u'>' && text[j + 1] != u'}') return 0;
  return j + 2 - i;
}

}  // namespace

std::vector<StyledLine> parseTaggedText(std::u16string_view text, TextStyle base) {
  std::vector<StyledLine> lines(1);
  TextStyle style = base;
  auto append = [&](char16_t c) {
    StyledLine& line = lines.back();
    // A run starts only when a character arrives in a new style, so tags with no text between them
    // leave no empty runs.
    if (line.empty() || !(line.back().style == style)) line.push_back({{}, style});
    line.back().text.push_back(c);
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      lines.emplace_back();
      i += 2;
      continue;
    }
    if (text[i] == u'\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    if (const size_t length = tagLength(text, i)) {
      const bool closing = length == 4;
      const char16_t letter = text[i + length - 2];
      // A forced bold stays whatever the text's bold tags say.
      if (!(letter == u'b' && base.bold)) *styleFlag(style, letter) = !closing;
      i += length;
      continue;
    }
    append(text[i++]);
  }
  return lines;
}

std::u16string visibleText(const StyledLine& line) {
  std::u16string text;
  for (const StyledRun& run : line) text += run.text;
  return text;
}

}  // namespace rendsy::core
