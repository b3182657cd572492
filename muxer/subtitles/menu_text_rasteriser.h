#pragma once
// Draws the texts of menu buttons into full-frame pictures: each button's text with an outline, a highlighted
// button with a white (index 2) outline around red (index 3) text, the others with a grey (index 1) outline
// around white (index 2) text.

#include "platform/text_raster/font_match.h"
#include "platform/text_raster/indexed_picture.h"
#include "platform/text_raster/raster_font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MenuTextRasteriser {
 public:
  // Draws with the given font file, or with the system's subtitle face.
  explicit MenuTextRasteriser(std::optional<platform::FontFile> font = std::nullopt);
  ~MenuTextRasteriser();

  // Starts a new picture of width x height cleared to the background; the font size and pen follow the height.
  // False when no font can be loaded or sized.
  bool setup(int32_t width, int32_t height);
  // Draws the lines one under the other from (x, y), the top-left corner of the first line's cell. False when a
  // glyph could not be drawn or no picture is set up.
  bool drawLines(const std::vector<std::u16string>& lines, int32_t x, int32_t y, bool highlight);
  // The picture in the coder's input layout; it stays valid until the next set-up.
  void finish(const uint8_t*& pixels, uint32_t& size);

  const platform::IndexedPicture& picture() const { return picture_; }

 private:
  std::optional<platform::FontFile> fontFile_;
  std::unique_ptr<platform::RasterFont> font_;
  bool ready_ = false;
  int32_t penWidth_ = 0;
  platform::IndexedPicture picture_;
  std::vector<uint8_t> packed_;
};
