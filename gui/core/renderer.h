#pragma once
// Draws one subtitle as it will appear on the TV picture: its lines laid out by layoutSubtitle, each glyph with a
// solid outline of the outline width, on the background, into a preview picture of palette indices. Index 0 is
// the background, 1 the outline and 2 the face whatever the colours are, so the picture's colours come from the
// palette alone. The reference lines are not drawn into the picture: they are colours the palette does not hold,
// so the preview paints them from referenceLines() beneath the text.

#include "gui/core/font_set.h"
#include "gui/core/settings.h"
#include "gui/core/subtitle_layout.h"
#include "platform/text_raster/indexed_picture.h"
#include "subtool/bmp4.h"

#include <array>
#include <memory>
#include <string_view>

namespace rendsy::core {

inline constexpr uint8_t kBackgroundIndex = 0;
inline constexpr uint8_t kOutlineIndex = 1;
inline constexpr uint8_t kFaceIndex = 2;

// The 16 colours every subtitle picture carries: background, outline, face, yellow, then twelve black.
std::array<RgbColour, kBmp4ColourCount> subtitlePalette(const RenderSettings& settings);

struct RenderedSubtitle {
  platform::IndexedPicture picture;  // screenX x screenY
  SubtitleLayout layout;
  // The text rectangle the export cuts out: the layout's cells and every pixel drawn for the text, outline
  // included, whatever the font's metrics say. Right and bottom are exclusive.
  Rect textRect;
};

class SubtitleRenderer {
 public:
  // `text` holds the lines separated by CR LF; `lineCount` is the row's "Lines" value. GuiError when no font can
  // be loaded.
  RenderedSubtitle render(std::u16string_view text, int32_t lineCount, const RenderSettings& settings);

 private:
  FontSet& fonts(const RenderSettings& settings);
  std::unique_ptr<FontSet> fonts_;
};

}  // namespace rendsy::core
