#pragma once
// The faces of one font family at one size, in the four combinations of bold and italic, found through the
// system's font configuration (a substitute family when the named one is not installed). Sizes are in points at
// 96 pixels an inch, the way the preview has always measured them. Characters a face lacks come from the faces the
// rasteriser stands in for it, measured as they are drawn. Underline and strike-out are lines drawn with the
// text, not faces of their own.

#include "gui/core/subtitle_layout.h"
#include "platform/text_raster/indexed_picture.h"
#include "platform/text_raster/raster_font.h"

#include <array>
#include <memory>
#include <string>

namespace rendsy::core {

class FontSet : public TextMeasurer {
 public:
  // GuiError when the system has no usable font at all.
  FontSet(std::string family, int32_t points);

  const std::string& family() const { return family_; }
  int32_t points() const { return points_; }

  int32_t width(std::u16string_view text, const TextStyle& style) override;
  int32_t lineHeight() override;
  int32_t ascent(const TextStyle& style) override;

  // Draws the glyph faces of `text` (and its underline or strike-out) from x on the baseline.
  void draw(platform::IndexedPicture& picture, int32_t x, int32_t baseline, std::u16string_view text,
            const TextStyle& style, uint8_t index);

 private:
  platform::RasterFont& face(const TextStyle& style);

  std::string family_;
  int32_t points_;
  int32_t emPixels_;
  std::array<std::unique_ptr<platform::RasterFont>, 4> faces_;
};

}  // namespace rendsy::core
