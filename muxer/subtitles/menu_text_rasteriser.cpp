/*
 * Draws button texts into one indexed picture. Each setup starts a picture and fixes font size and
 * pen, drawLines can then be called once per button, and finish packs the result into a buffer the
 * object owns. The opened font is kept from one setup to the next.
 */
#include "muxer/subtitles/menu_text_rasteriser.h"

#include "muxer/subtitles/subtitle_font.h"

#include <cmath>

namespace {

constexpr int32_t kLineGap = 9;

}  // namespace

MenuTextRasteriser::MenuTextRasteriser(std::optional<platform::FontFile> font) : fontFile_(std::move(font)) {}

MenuTextRasteriser::~MenuTextRasteriser() = default;

bool MenuTextRasteriser::setup(int32_t width, int32_t height) {
  // Stays false until every step below has succeeded, so drawLines refuses to draw after a failed
  // setup.
  ready_ = false;
  packed_.clear();
  picture_ = platform::IndexedPicture(width, height);
  if (!font_) {
    if (!fontFile_) fontFile_ = findSubtitleFont();
    if (!fontFile_) return false;
    font_ = platform::RasterFont::open(fontFile_->path, fontFile_->faceIndex);
    if (!font_) return false;
  }
  // Button texts are a little smaller than subtitles: 1/30 of the frame height in points, in single precision.
  const int32_t points = static_cast<int32_t>(std::trunc(static_cast<float>(height) * 0.033333335f));
  // The point size is cut, not rounded: a height of 576 gives 19.2, so 19 points.
  if (!font_->setPixelSize(emHeightForPoints(points))) return false;
  penWidth_ = outlinePenWidth(height);
  ready_ = true;
  return true;
}

bool MenuTextRasteriser::drawLines(const std::vector<std::u16string>& lines, int32_t x, int32_t y, bool highlight) {
  if (!ready_) return false;
  bool drawn = true;
  for (const std::u16string& line : lines) {
    // The outline goes first so that the text lies on top of it; &= keeps drawing the remaining
    // lines after a failure.
    drawn &= font_->drawOutline(picture_, x, y, line, penWidth_, highlight ? 2 : 1);
    drawn &= font_->drawText(picture_, x, y, line, highlight ? 3 : 2);
    y += font_->measure(line).height + kLineGap;
  }
  return drawn;
}

void MenuTextRasteriser::finish(const uint8_t*& pixels, uint32_t& size) {
  packed_ = picture_.packedBottomUp();
  pixels = packed_.data();
  size = static_cast<uint32_t>(packed_.size());
}
