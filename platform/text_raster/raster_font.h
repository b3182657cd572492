#pragma once
// Outlined text drawn into palette pictures, the way subtitle pictures are made: aliased (every pixel is one
// palette index), an outline band drawn first and the glyph faces filled over it. Built on FreeType and its
// stroker. One RasterFont draws with one face; glyph images are kept per size and pen width, so that a face is
// loaded once and each glyph is rasterised once however many subtitles use it.
//
// No character is left out. One the face lacks is drawn from the installed face that stands in for it
// (matchFontCovering), at the same size on the same baseline; one that no installed face has is drawn as the
// face's missing-glyph box, or as a box of our own where the face's is blank. Measuring takes the same glyphs as
// drawing, so widths, centring and the text's extent count every character drawn.

#include "platform/text_raster/indexed_picture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct TextExtent {
  int32_t width = 0;   // sum of the advance widths, no kerning
  int32_t height = 0;  // the text cell: ascent + descent
};

class RasterFont {
 public:
  // Loads face `faceIndex` of the font file; none, with a reason in `error`, when it is not a usable outline font.
  static std::unique_ptr<RasterFont> open(const std::string& path, int faceIndex = 0, std::string* error = nullptr);
  ~RasterFont();
  RasterFont(const RasterFont&) = delete;
  RasterFont& operator=(const RasterFont&) = delete;

  // The em height in pixels (the character height without the internal leading). False when the face cannot
  // take the size; the previous size then stays.
  bool setPixelSize(int32_t emHeight);
  int32_t pixelSize() const { return pixelSize_; }
  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }

  // Advance width and cell height of a line of UTF-16 text; 0 x 0 when no size is set. The cell is this face's,
  // whichever faces the characters are drawn from.
  TextExtent measure(std::u16string_view text);

  // (x, y) is the top-left corner of the text cell; the baseline is y + ascent(). Drawing is clipped to the
  // picture. Both give false when a glyph could not be rasterised (the rest of the line is still drawn).
  //
  // A band of penWidth pixels centred on every glyph outline, with round joins and ends.
  bool drawOutline(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, int32_t penWidth,
                   uint8_t index);
  // The glyph faces.
  bool drawText(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, uint8_t index);

 private:
  struct Impl;
  explicit RasterFont(std::unique_ptr<Impl> impl);
  bool draw(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, int32_t penWidth, uint8_t index);

  std::unique_ptr<Impl> impl_;
  int32_t pixelSize_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
};

}  // namespace platform
