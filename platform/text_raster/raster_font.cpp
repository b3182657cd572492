#include "platform/text_raster/raster_font.h"

#include "platform/text_raster/font_match.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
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
  uint16_t face = 0;  // which of the font's faces draws the character: 0 its own, others stand-ins
  FT_UInt glyphIndex = 0;
  int32_t advance = 0;
  bool ownBox = false;  // the missing glyph, drawn as our own box since the face's is blank
  bool valid = true;
};

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// One FreeType face, the size it is set to, and the glyph images rasterised from it.
struct Face {
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face;
  std::string path;
  int faceIndex = 0;
  int32_t size = 0;
  // Keyed by size, pen width (0 for the face) and glyph index.
  std::unordered_map<uint64_t, GlyphImage> images;

  // Glyphs load at the size last set, so a face is set to the size asked for whenever it is used.
  bool useSize(int32_t emHeight) {
    if (emHeight == size) return true;
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(emHeight)) != 0) return false;
    size = emHeight;
    return true;
  }
};

// A scalable face of the file; none, with the reason, when the file has none.
std::optional<Face> loadFace(FT_Library library, const std::string& path, int faceIndex, std::string* reason) {
  FT_Face loaded = nullptr;
  if (FT_New_Face(library, path.c_str(), faceIndex, &loaded) != 0) {
    if (reason) *reason = "cannot load the font " + path;
    return std::nullopt;
  }
  Face face;
  face.face.reset(loaded);
  face.path = path;
  face.faceIndex = faceIndex;
  if (!FT_IS_SCALABLE(loaded)) {
    if (reason) *reason = "the font " + path + " has no outlines";
    return std::nullopt;
  }
  return face;
}

// Some faces keep their missing glyph blank.
bool isBlank(const FT_GlyphSlot slot) {
  return slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours == 0;
}

// The box drawn for a character that no face has when the font's own missing glyph is blank: a hollow rectangle
// standing on the baseline, about as high as capitals (0.7 em), inset from the advance on both sides, with lines
// of about 1/16 em. Whole pixels, so that it rasterises crisply at any size. It is a glyph like any other: the
// stroker draws its outline band.
FT_Glyph boxGlyph(FT_Library library, int32_t emHeight, int32_t advance) {
  const FT_Pos line = std::max(1, (emHeight + 8) / 16);
  const FT_Pos left = std::max(1, advance / 8);
  const FT_Pos right = std::max<FT_Pos>(advance - left, left + 2 * line + 1);
  const FT_Pos top = std::max<FT_Pos>((emHeight * 7 + 5) / 10, 2 * line + 1);
  FT_Glyph glyph = nullptr;
  if (FT_New_Glyph(library, FT_GLYPH_FORMAT_OUTLINE, &glyph) != 0) return nullptr;
  FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
  if (FT_Outline_New(library, 8, 2, &outline) != 0) {
    FT_Done_Glyph(glyph);
    return nullptr;
  }
  // The outer contour clockwise and the inner one counter-clockwise, as outline fonts wind them (y grows upward).
  const FT_Vector corners[8] = {{left, 0},           {left, top},         {right, top},
                                {right, 0},          {left + line, line}, {right - line, line},
                                {right - line, top - line}, {left + line, top - line}};
  for (int i = 0; i < 8; ++i) {
    outline.points[i] = {corners[i].x * 64, corners[i].y * 64};
    outline.tags[i] = FT_CURVE_TAG_ON;
  }
  outline.contours[0] = 3;
  outline.contours[1] = 7;
  return glyph;
}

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
  FT_Stroker stroker = nullptr;
  // faces[0] is the font's own face; the others stand in for characters it lacks, in the order first needed.
  std::vector<Face> faces;
  // Where each stand-in face asked for sits in `faces`, by file and face index; 0 for one that cannot be used.
  std::map<std::pair<std::string, int>, uint16_t> standInFaces;
  // Keyed by size and code point.
  std::unordered_map<uint64_t, GlyphMetrics> metrics;

  ~Impl() {
    if (stroker) FT_Stroker_Done(stroker);
    faces.clear();  // before the library they belong to
    if (library) FT_Done_FreeType(library);
  }

  const GlyphMetrics& metricsOf(char32_t codePoint, int32_t size) {
    const uint64_t key = (static_cast<uint64_t>(size) << 32) | codePoint;
    auto found = metrics.find(key);
    if (found != metrics.end()) return found->second;
    GlyphMetrics entry = glyphFor(codePoint);
    Face& face = faces[entry.face];
    if (face.useSize(size) && FT_Load_Glyph(face.face.get(), entry.glyphIndex, kLoadFlags) == 0) {
      entry.advance = static_cast<int32_t>((face.face->glyph->advance.x + 32) >> 6);
      if (entry.glyphIndex == 0 && isBlank(face.face->glyph)) {
        entry.ownBox = true;
        if (entry.advance <= 0) entry.advance = std::max(2, size / 2);
      }
    } else {
      entry.valid = false;
    }
    return metrics.emplace(key, entry).first->second;
  }

  // The face and glyph that draw a character: the font's own, else a stand-in's, else the font's missing glyph.
  GlyphMetrics glyphFor(char32_t codePoint) {
    GlyphMetrics entry;
    entry.glyphIndex = FT_Get_Char_Index(faces[0].face.get(), codePoint);
    if (entry.glyphIndex != 0) return entry;
    const std::optional<FontFile> file = matchFontCovering(faces[0].path, faces[0].faceIndex, codePoint);
    const uint16_t standIn = file ? standInFace(*file) : 0;
    if (standIn == 0) return entry;
    const FT_UInt glyphIndex = FT_Get_Char_Index(faces[standIn].face.get(), codePoint);
    if (glyphIndex != 0) {
      entry.face = standIn;
      entry.glyphIndex = glyphIndex;
    }
    return entry;
  }

  // Each stand-in face is opened once; 0 for one that cannot be used (its characters then get the missing glyph).
  uint16_t standInFace(const FontFile& file) {
    const auto key = std::make_pair(file.path, file.faceIndex);
    auto found = standInFaces.find(key);
    if (found != standInFaces.end()) return found->second;
    uint16_t position = 0;
    if (faces.size() < UINT16_MAX) {
      if (std::optional<Face> face = loadFace(library, file.path, file.faceIndex, nullptr)) {
        position = static_cast<uint16_t>(faces.size());
        faces.push_back(std::move(*face));
      }
    }
    standInFaces.emplace(key, position);
    return position;
  }

  const GlyphImage& imageOf(const GlyphMetrics& glyph, int32_t size, int32_t penWidth) {
    Face& face = faces[glyph.face];
    const uint64_t key =
        (static_cast<uint64_t>(size) << 48) | (static_cast<uint64_t>(penWidth) << 32) | glyph.glyphIndex;
    auto found = face.images.find(key);
    if (found != face.images.end()) return found->second;
    return face.images.emplace(key, render(glyph, size, penWidth)).first->second;
  }

  GlyphImage render(const GlyphMetrics& metrics, int32_t size, int32_t penWidth) {
    GlyphImage failed;
    failed.valid = false;
    FT_Glyph glyph = nullptr;
    if (metrics.ownBox) {
      glyph = boxGlyph(library, size, metrics.advance);
      if (!glyph) return failed;
    } else {
      Face& face = faces[metrics.face];
      if (!face.useSize(size) || FT_Load_Glyph(face.face.get(), metrics.glyphIndex, kLoadFlags) != 0) return failed;
      if (FT_Get_Glyph(face.face->glyph, &glyph) != 0) return failed;
    }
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
  std::string reason;
  std::optional<Face> face = loadFace(impl->library, path, faceIndex, &reason);
  if (!face) return fail(reason);
  impl->faces.push_back(std::move(*face));
  if (FT_Stroker_New(impl->library, &impl->stroker) != 0) return fail("the font engine cannot stroke outlines");
  return std::unique_ptr<RasterFont>(new RasterFont(std::move(impl)));
}

bool RasterFont::setPixelSize(int32_t emHeight) {
  if (emHeight <= 0 || emHeight > 0xFFFF) return false;
  if (emHeight == pixelSize_) return true;
  Face& own = impl_->faces[0];
  if (!own.useSize(emHeight)) {
    // Back to the size in use, which the failed call may have disturbed.
    own.size = 0;
    if (pixelSize_ > 0) own.useSize(pixelSize_);
    return false;
  }
  pixelSize_ = emHeight;
  const FT_Size_Metrics& metrics = own.face->size->metrics;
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
    const GlyphImage& image = impl_->imageOf(metrics, pixelSize_, penWidth);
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
