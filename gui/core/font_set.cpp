/*
 * Opens the faces of a font family as styles first need them, and measures and draws text with
 * them. Measuring and drawing both go through face(), which finds, loads and sizes a face once and
 * then keeps it in its slot, so a width measured for layout comes from the same face that draws
 * the text.
 */
#include "gui/core/font_set.h"

#include "gui/core/gui_error.h"
#include "platform/text_raster/font_match.h"

#include <algorithm>

namespace rendsy::core {

// Adding 36, half of 72, rounds to the nearest pixel: 22 points give (2112 + 36) / 72 = 29.
FontSet::FontSet(std::string family, int32_t points)
    : family_(std::move(family)), points_(points), emPixels_(std::max(1, (points * 96 + 36) / 72)) {
  face(TextStyle{});  // fails early when there is no font at all
}

platform::RasterFont& FontSet::face(const TextStyle& style) {
  // Bold counts 1 and italic 2, so the combinations fill slots 0 to 3; underline and strike-out do
  // not affect the slot.
  const size_t slot = (style.bold ? 1 : 0) + (style.italic ? 2 : 0);
  if (!faces_[slot]) {
    platform::FontRequest request{family_, style.bold ? platform::FontWeight::Bold : platform::FontWeight::Regular,
                                  style.italic};
    std::optional<platform::FontFile> file = platform::matchFont(request);
    if (!file) throw GuiError("No font found for \"" + family_ + "\"");
    std::string error;
    faces_[slot] = platform::RasterFont::open(file->path, file->faceIndex, &error);
    // The slot is still null here, so a later call tries again.
    if (!faces_[slot]) throw GuiError("Cannot load the font \"" + file->path + "\": " + error);
    faces_[slot]->setPixelSize(emPixels_);
  }
  return *faces_[slot];
}

int32_t FontSet::width(std::u16string_view text, const TextStyle& style) { return face(style).measure(text).width; }

// The regular face sets the height for all styles, so bold or italic text does not change the line
// spacing.
int32_t FontSet::lineHeight() {
  platform::RasterFont& regular = face(TextStyle{});
  return regular.ascent() + regular.descent();
}

int32_t FontSet::ascent(const TextStyle& style) { return face(style).ascent(); }

void FontSet::draw(platform::IndexedPicture& picture, int32_t x, int32_t baseline, std::u16string_view text,
                   const TextStyle& style, uint8_t index) {
  platform::RasterFont& font = face(style);
  font.drawText(picture, x, baseline - font.ascent(), text, index);
  if (!style.underline && !style.strikeout) return;
  const int32_t right = x + font.measure(text).width;
  const int32_t thickness = std::max(1, emPixels_ / 14);
  if (style.underline) {
    const int32_t top = baseline + std::max(1, font.descent() / 3);
    picture.fillRect(x, top, right, top + thickness, index);
  }
  if (style.strikeout) {
    const int32_t top = baseline - font.ascent() * 3 / 10;
    picture.fillRect(x, top, right, top + thickness, index);
  }
}

}  // namespace rendsy::core
