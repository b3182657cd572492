#pragma once
// Where a subtitle's lines go in the preview: the text block is centred horizontally, its lines centred within
// it (or set flush left for a dialogue), and it sits on the bottom margin. The cell rectangle is the block and its
// outline as the fonts' metrics give them; glyphs may reach beyond it (accents above the ascent, italic
// overhangs), so the renderer widens it to the text rectangle from the pixels it draws. Pure arithmetic over a
// measurer, so it can be checked with any font.

#include "gui/core/settings.h"
#include "gui/core/tagged_text.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace rendsy::core {

// Widths and the line height of text in the current font.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int32_t width(std::u16string_view text, const TextStyle& style) = 0;
  // The height of a text line (the font's cell height).
  virtual int32_t lineHeight() = 0;
  // From the top of the text cell down to the baseline, in the face of this style.
  virtual int32_t ascent(const TextStyle& style) = 0;
};

// Right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct PlacedRun {
  int32_t x = 0;  // left edge of the run's text cell
  std::u16string text;
  TextStyle style;
};
struct PlacedLine {
  int32_t y = 0;  // top of the line's text cell
  // Where every run of the line stands: y plus the largest ascent of the line's faces, so upright and italic
  // runs share it.
  int32_t baseline = 0;
  std::vector<PlacedRun> runs;
};

struct SubtitleLayout {
  int32_t maxWidth = 0;  // the widest line
  int32_t lineHeight = 0;
  int32_t blockLines = 0;  // lines the block is laid out for
  Rect cellRect;
  bool dialogue = false;  // lines set flush left
  std::vector<PlacedLine> lines;
};

// The style every subtitle starts in.
TextStyle baseStyle(const RenderSettings& settings);

// Lays out `text` (lines separated by CR LF). The block is as high as the larger of `lineCount` and the text's
// own number of lines, so no line falls outside the text rectangle. With plain text the tags are hidden but
// change no style, and the dialogue test is made line by line.
SubtitleLayout layoutSubtitle(std::u16string_view text, int32_t lineCount, const RenderSettings& settings,
                              TextMeasurer& measurer);

// The reference lines of the preview.
struct ReferenceLines {
  Rect movieBox;  // where the movie picture lies in the preview
  Rect safeArea;  // inset by the overlay percentage
  Rect textRect;
};
ReferenceLines referenceLines(const RenderSettings& settings, const Rect& textRect);

}  // namespace rendsy::core
