/*
 * Turns a subtitle's text into placed runs and rectangles, taking every font figure from the
 * measurer. layoutSubtitle parses the tags, measures each line, fixes the block's rectangle from
 * the widest line and the line count, then walks down the lines to place their runs. All widths
 * are needed before the first line is placed, since the block's left edge and the centring of each
 * line depend on the widest. referenceLines works from the settings alone and passes the text
 * rectangle through.
 */
#include "gui/core/subtitle_layout.h"

#include "gui/core/srt_util.h"

#include <algorithm>

namespace rendsy::core {

namespace {

// A text starting with a tag is a dialogue when a "-" follows that three-character tag; otherwise when it starts
// with "-".
bool isDialogueText(std::u16string_view text) {
  if (text.empty()) return false;
  // The size test keeps text[3] in range. "<i>- Yes" has its dash at index 3 and passes; "</i>-
  // Yes" has ">" there and does not.
  if (text[0] == u'<' || text[0] == u'{') return text.size() > 3 && text[3] == u'-';
  return text[0] == u'-';
}

int32_t lineWidth(const StyledLine& line, TextMeasurer& measurer) {
  int32_t width = 0;
  for (const StyledRun& run : line) width += measurer.width(run.text, run.style);
  return width;
}

}  // namespace

TextStyle baseStyle(const RenderSettings& settings) {
  TextStyle style;
  style.bold = settings.forceBold;
  return style;
}

SubtitleLayout layoutSubtitle(std::u16string_view text, int32_t lineCount, const RenderSettings& settings,
                              TextMeasurer& measurer) {
  const TextStyle base = baseStyle(settings);
  std::vector<StyledLine> lines = parseTaggedText(text, base);
  if (settings.usePlainText) {
    // Merging each line into one base-style run before measuring keeps hidden tags from affecting
    // widths and ascents.
    for (StyledLine& line : lines) line = StyledLine{{visibleText(line), base}};
  }
  std::vector<int32_t> widths;
  for (const StyledLine& line : lines) widths.push_back(lineWidth(line, measurer));

  SubtitleLayout layout;
  const int32_t w = settings.outLineWidth;
  layout.maxWidth = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  layout.lineHeight = measurer.lineHeight();
  layout.blockLines = std::max(lineCount, static_cast<int32_t>(lines.size()));
  const int32_t left0 = roundHalfEven((settings.screenX - layout.maxWidth) / 2.0);
  // The outline is subtracted too, so the cell rectangle ends on the margin: with height 576,
  // margin 40, two lines of 30 and outline 2, top0 is 474 and the rectangle runs from 472 to 536.
  const int32_t top0 = settings.screenY - settings.bottomMargin - layout.lineHeight * layout.blockLines - w;
  layout.cellRect = {left0 - w, top0 - w, left0 + layout.maxWidth + w,
                     top0 + layout.lineHeight * layout.blockLines + w};
  layout.dialogue = !settings.centerDialogs && !settings.usePlainText && isDialogueText(text);

  int32_t y = layout.cellRect.top + w;
  for (size_t k = 0; k < lines.size(); ++k) {
    bool flushLeft = layout.dialogue;
    if (settings.usePlainText) {
      const std::u16string visible = visibleText(lines[k]);
      flushLeft = !visible.empty() && visible[0] == u'-';
    }
    int32_t x = layout.cellRect.left + (flushLeft ? 0 : roundHalfEven((layout.maxWidth - widths[k]) / 2.0)) + w;
    PlacedLine placed{y, y + measurer.ascent(base), {}};
    for (const StyledRun& run : lines[k]) placed.baseline = std::max(placed.baseline, y + measurer.ascent(run.style));
    for (StyledRun& run : lines[k]) {
      // Must be measured before the next line moves the text out of the run.
      const int32_t advance = measurer.width(run.text, run.style);
      placed.runs.push_back({x, std::move(run.text), run.style});
      x += advance;
    }
    layout.lines.push_back(std::move(placed));
    y += layout.lineHeight;
  }
  return layout;
}

ReferenceLines referenceLines(const RenderSettings& s, const Rect& textRect) {
  ReferenceLines lines;
  if (s.stretchMovieBox && s.movieResX > 0) {
    int32_t c = roundHalfEven(static_cast<double>(s.screenX) * s.movieResY / s.movieResX);
    // Rounds down: a 720 wide screen with a 640 by 400 movie gives 450, which becomes 448.
    if (s.multipleOf16) c -= c % 16;
    const int32_t top = roundHalfEven((s.screenY - c) / 2.0);
    lines.movieBox = {0, top, s.screenX, top + c};
  } else {
    const int32_t left = roundHalfEven((s.screenX - s.movieResX) / 2.0);
    const int32_t top = roundHalfEven((s.screenY - s.movieResY) / 2.0);
    lines.movieBox = {left, top, left + s.movieResX, top + s.movieResY};
  }
  const int32_t a = roundHalfEven(s.screenX * s.overlay / 100.0);
  const int32_t b = roundHalfEven(s.screenY * s.overlay / 100.0);
  lines.safeArea = {a, b, s.screenX - a, s.screenY - b};
  lines.textRect = textRect;
  return lines;
}

}  // namespace rendsy::core
