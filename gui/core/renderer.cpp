#include "gui/core/renderer.h"

#include "gui/core/outline.h"

#include <algorithm>
#include <optional>

namespace rendsy::core {

namespace {

RgbColour rgbOf(Colour colour) { return {redOf(colour), greenOf(colour), blueOf(colour)}; }

// Text is drawn into a mask larger than the preview by the outline width on every side, so glyph parts just
// outside the preview still give their outline inside it.
class TextMask {
 public:
  TextMask(int32_t width, int32_t height, int32_t margin)
      : margin_(margin), mask_(width + 2 * margin, height + 2 * margin) {}

  void draw(FontSet& fonts, const PlacedLine& line) {
    for (const PlacedRun& run : line.runs)
      fonts.draw(mask_, run.x + margin_, line.baseline + margin_, run.text, run.style, 1);
  }

  // Outline first, the faces over it. `drawn` grows to hold every pixel of both (in preview coordinates, where
  // the preview may have cut them off).
  void paintInto(platform::IndexedPicture& picture, std::optional<Rect>& drawn) const {
    const std::vector<uint8_t> grown = dilateSquare(mask_.pixels(), mask_.width(), mask_.height(), margin_);
    for (int32_t y = 0; y < mask_.height(); ++y) {
      const uint8_t* faces = mask_.pixels().data() + static_cast<size_t>(y) * static_cast<size_t>(mask_.width());
      const uint8_t* outline = grown.data() + static_cast<size_t>(y) * static_cast<size_t>(mask_.width());
      const int32_t previewY = y - margin_;
      uint8_t* row = previewY >= 0 && previewY < picture.height() ? picture.row(previewY) : nullptr;
      for (int32_t x = 0; x < mask_.width(); ++x) {
        if (!outline[x]) continue;
        const int32_t previewX = x - margin_;
        include(drawn, previewX, previewY);
        if (row && previewX >= 0 && previewX < picture.width()) row[previewX] = faces[x] ? kFaceIndex : kOutlineIndex;
      }
    }
  }

  void clear() { mask_.fill(0); }

 private:
  static void include(std::optional<Rect>& rect, int32_t x, int32_t y) {
    if (!rect) {
      rect = Rect{x, y, x + 1, y + 1};
      return;
    }
    rect->left = std::min(rect->left, x);
    rect->top = std::min(rect->top, y);
    rect->right = std::max(rect->right, x + 1);
    rect->bottom = std::max(rect->bottom, y + 1);
  }

  int32_t margin_;
  platform::IndexedPicture mask_;
};

Rect unionOf(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

std::array<RgbColour, kBmp4ColourCount> subtitlePalette(const RenderSettings& settings) {
  std::array<RgbColour, kBmp4ColourCount> palette{};
  palette[0] = rgbOf(settings.backGroundColor);
  palette[1] = rgbOf(settings.outLineColor);
  palette[2] = rgbOf(settings.subtitleColor);
  palette[3] = {255, 255, 0};
  return palette;
}

FontSet& SubtitleRenderer::fonts(const RenderSettings& settings) {
  if (!fonts_ || fonts_->family() != settings.subtitleFontName || fonts_->points() != settings.subTitleSize)
    fonts_ = std::make_unique<FontSet>(settings.subtitleFontName, settings.subTitleSize);
  return *fonts_;
}

RenderedSubtitle SubtitleRenderer::render(std::u16string_view text, int32_t lineCount, const RenderSettings& settings) {
  FontSet& fontSet = fonts(settings);
  RenderedSubtitle result{platform::IndexedPicture(settings.screenX, settings.screenY),
                          layoutSubtitle(text, lineCount, settings, fontSet),
                          {}};
  result.picture.fill(kBackgroundIndex);
  TextMask mask(settings.screenX, settings.screenY, std::max(0, settings.outLineWidth));
  std::optional<Rect> drawn;
  if (settings.usePlainText) {
    // Line by line: a line's outline may cover the line above it, as plain text has always been drawn.
    for (const PlacedLine& line : result.layout.lines) {
      mask.clear();
      mask.draw(fontSet, line);
      mask.paintInto(result.picture, drawn);
    }
  } else {
    for (const PlacedLine& line : result.layout.lines) mask.draw(fontSet, line);
    mask.paintInto(result.picture, drawn);
  }
  result.textRect = drawn ? unionOf(result.layout.cellRect, *drawn) : result.layout.cellRect;
  return result;
}

}  // namespace rendsy::core
