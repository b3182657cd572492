#include "gui/core/renderer.h"

#include "gui/core/outline.h"

#include <algorithm>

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
    for (const PlacedRun& run : line.runs) fonts.draw(mask_, run.x + margin_, line.y + margin_, run.text, run.style, 1);
  }

  // Outline first, the faces over it.
  void paintInto(platform::IndexedPicture& picture) const {
    const std::vector<uint8_t> grown = dilateSquare(mask_.pixels(), mask_.width(), mask_.height(), margin_);
    for (int32_t y = 0; y < picture.height(); ++y) {
      uint8_t* row = picture.row(y);
      const size_t maskRow = static_cast<size_t>(y + margin_) * static_cast<size_t>(mask_.width()) + margin_;
      for (int32_t x = 0; x < picture.width(); ++x) {
        if (mask_.pixels()[maskRow + x]) {
          row[x] = kFaceIndex;
        } else if (grown[maskRow + x]) {
          row[x] = kOutlineIndex;
        }
      }
    }
  }

  void clear() { mask_.fill(0); }

 private:
  int32_t margin_;
  platform::IndexedPicture mask_;
};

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
                          layoutSubtitle(text, lineCount, settings, fontSet)};
  result.picture.fill(kBackgroundIndex);
  TextMask mask(settings.screenX, settings.screenY, std::max(0, settings.outLineWidth));
  if (settings.usePlainText) {
    // Line by line: a line's outline may cover the line above it, as plain text has always been drawn.
    for (const PlacedLine& line : result.layout.lines) {
      mask.clear();
      mask.draw(fontSet, line);
      mask.paintInto(result.picture);
    }
  } else {
    for (const PlacedLine& line : result.layout.lines) mask.draw(fontSet, line);
    mask.paintInto(result.picture);
  }
  return result;
}

}  // namespace rendsy::core
