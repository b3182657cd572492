#include "platform/text_raster/raster_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// Hinted for two-level output, and always from the outline: embedded bitmaps cannot be stroked.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;

struct GlyphImage {
  int32_t left = 0;  // from the pen position to the first column
  int32_t top = 0;   // from the baseline up to the first row
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // one byte a pixel, 1 where the glyph covers it
  bool valid = true;
};

struct GlyphMetrics {
  FT_UInt glyphIndex = 0;
  int32_t advance = 0;
  bool valid = true;
};

// UTF-16 to code points; a lone surrogate becomes the replacement character.
template <typename Visit>
void forEachCodePoint(std::u16string_view text, Visit visit) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      visit(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      visit(0xFFFD);
    } else {
      visit(unit);
    }
  }
}

GlyphImage imageFromBitmap(const FT_BitmapGlyph glyph) {
  GlyphImage image;
  const FT_Bitmap& bitmap = glyph->bitmap;
  image.left = glyph->left;
  image.top = glyph->top;
  image.width = static_cast<int32_t>(bitmap.width);
  image.rows = static_cast<int32_t>(bitmap.rows);
  image.coverage.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.rows), 0);
  for (int32_t row = 0; row < image.rows; ++row) {
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* target = image.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(image.width);
    for (int32_t x = 0; x < image.width; ++x) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        target[x] = (source[x / 8] >> (7 - x % 8)) & 1;
      } else {
        target[x] = source[x] >= 128 ? 1 : 0;
      }
    }
  }
  return image;
}

}  // namespace

struct RasterFont::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Stroker stroker = nullptr;
  // Keyed by size, pen width (0 for the face) and glyph index.
  std::unordered_map<uint64_t, GlyphImage> images;
  // Keyed by size and code point.
  std::unordered_map<uint64_t, GlyphMetrics> metrics;

  ~Impl() {
    if (stroker) FT_Stroker_Done(stroker);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  const GlyphMetrics& metricsOf(char32_t codePoint, int32_t size) {
    const uint64_t key = (static_cast<uint64_t>(size) << 32) | codePoint;
    auto found = metrics.find(key);
    if (found != metrics.end()) return found->second;
    GlyphMetrics entry;
    entry.glyphIndex = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, entry.glyphIndex, kLoadFlags) == 0) {
      entry.advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    } else {
      entry.valid = false;
    }
    return metrics.emplace(key, entry).first->second;
  }

  const GlyphImage& imageOf(FT_UInt glyphIndex, int32_t size, int32_t penWidth) {
    const uint64_t key = (static_cast<uint64_t>(size) << 48) | (static_cast<uint64_t>(penWidth) << 32) | glyphIndex;
    auto found = images.find(key);
    if (found != images.end()) return found->second;
    return images.emplace(key, render(glyphIndex, penWidth)).first->second;
  }

  GlyphImage render(FT_UInt glyphIndex, int32_t penWidth) {
    GlyphImage failed;
    failed.valid = false;
    if (FT_Load_Glyph(face, glyphIndex, kLoadFlags) != 0) return failed;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return failed;
    FT_Error error = 0;
    if (penWidth > 0) {
      // The radius in 26.6 units: half the pen on each side of the outline.
      FT_Stroker_Set(stroker, static_cast<FT_Fixed>(penWidth) * 32, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND,
                     0);
      error = FT_Glyph_Stroke(&glyph, stroker, 1);
    }
    if (error == 0) error = FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_MONO, nullptr, 1);
    GlyphImage image = error == 0 ? imageFromBitmap(reinterpret_cast<FT_BitmapGlyph>(glyph)) : failed;
    FT_Done_Glyph(glyph);
    return image;
  }
};

RasterFont::RasterFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RasterFont::~RasterFont() = default;

std::unique_ptr<RasterFont> RasterFont::open(const std::string& path, int faceIndex, std::string* error) {
  auto fail = [error](const std::string& reason) -> std::unique_ptr<RasterFont> {
    if (error) *error = reason;
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return fail("the font engine cannot start");
  if (FT_New_Face(impl->library, path.c_str(), faceIndex, &impl->face) != 0) {
    return fail("cannot load the font " + path);
  }
  if (!FT_IS_SCALABLE(impl->face)) return fail("the font " + path + " has no outlines");
  if (FT_Stroker_New(impl->library, &impl->stroker) != 0) return fail("the font engine cannot stroke outlines");
  return std::unique_ptr<RasterFont>(new RasterFont(std::move(impl)));
}

bool RasterFont::setPixelSize(int32_t emHeight) {
  if (emHeight <= 0 || emHeight > 0xFFFF) return false;
  if (emHeight == pixelSize_) return true;
  if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(emHeight)) != 0) {
    if (pixelSize_ > 0) FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize_));
    return false;
  }
  pixelSize_ = emHeight;
  const FT_Size_Metrics& metrics = impl_->face->size->metrics;
  ascent_ = static_cast<int32_t>((metrics.ascender + 63) >> 6);
  descent_ = static_cast<int32_t>((-metrics.descender + 63) >> 6);
  return true;
}

TextExtent RasterFont::measure(std::u16string_view text) {
  if (pixelSize_ == 0) return {};
  int64_t width = 0;
  forEachCodePoint(text, [&](char32_t codePoint) { width += impl_->metricsOf(codePoint, pixelSize_).advance; });
  return {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), ascent_ + descent_};
}

bool RasterFont::drawOutline(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, int32_t penWidth,
                             uint8_t index) {
  if (penWidth <= 0 || penWidth > 0xFFFF) return false;
  return draw(picture, x, y, text, penWidth, index);
}

bool RasterFont::drawText(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, uint8_t index) {
  return draw(picture, x, y, text, 0, index);
}

bool RasterFont::draw(IndexedPicture& picture, int32_t x, int32_t y, std::u16string_view text, int32_t penWidth,
                      uint8_t index) {
  if (pixelSize_ == 0) return false;
  bool allDrawn = true;
  int64_t penX = x;
  const int64_t baseline = static_cast<int64_t>(y) + ascent_;
  forEachCodePoint(text, [&](char32_t codePoint) {
    const GlyphMetrics& metrics = impl_->metricsOf(codePoint, pixelSize_);
    if (!metrics.valid) {
      allDrawn = false;
      return;
    }
    const GlyphImage& image = impl_->imageOf(metrics.glyphIndex, pixelSize_, penWidth);
    if (!image.valid) allDrawn = false;
    const int64_t left = penX + image.left;
    const int64_t top = baseline - image.top;
    // Clip the glyph's rows and columns to the picture once, then copy the covered pixels.
    const int64_t firstRow = std::max<int64_t>(0, -top);
    const int64_t lastRow = std::min<int64_t>(image.rows, picture.height() - top);
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t lastColumn = std::min<int64_t>(image.width, picture.width() - left);
    for (int64_t row = firstRow; row < lastRow && firstColumn < lastColumn; ++row) {
      const uint8_t* coverage = image.coverage.data() + row * image.width;
      uint8_t* target = picture.row(static_cast<int32_t>(top + row)) + (left + firstColumn);
      for (int64_t column = firstColumn; column < lastColumn; ++column, ++target) {
        if (coverage[column]) *target = index;
      }
    }
    penX += metrics.advance;
  });
  return allDrawn;
}

}  // namespace platform
