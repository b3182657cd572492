#pragma once
// The text subtitle converter: reads an SRT or MicroDVD file and turns its subtitles, one after another, into
// 4-bit pictures of outlined text (index 0 background, 1 outline, 2 text) with the time text their packets
// carry. Reached through the three PSConverter* calls below; the subtitle builder is its user.

#include "muxer/subtitles/text_subtitles.h"
#include "platform/text_raster/font_match.h"
#include "platform/text_raster/indexed_picture.h"
#include "platform/text_raster/raster_font.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Receives warnings and notices of skipped subtitles as they happen.
using SubtitleMessageSink = std::function<void(const std::string&)>;

// Results of the PSConverter* calls.
inline constexpr int32_t kPSConverterOk = 0;
inline constexpr int32_t kPSConverterNoSubtitle = 1;  // none left; or, from a load, a file that cannot be read
inline constexpr int32_t kPSConverterBadArgument = 3;
inline constexpr int32_t kPSConverterNoMemory = 4;
// The subtitle was passed over (its times do not fit a packet, or its picture could not be made); the reason went
// to the message sink and the next call goes on with the next subtitle.
inline constexpr int32_t kPSConverterSkipped = 5;
// No subtitle can be drawn: no usable font.
inline constexpr int32_t kPSConverterNoFont = 6;

// What a frame size makes of the drawing: font size, pen, and the limits of lines and pictures.
struct SubtitleRenderGeometry {
  int32_t fontEmHeight = 0;
  int32_t penWidth = 0;
  int32_t maxLineWidth = 0;
  int32_t maxPictureWidth = 0;
  int32_t maxPictureHeight = 0;
};
SubtitleRenderGeometry subtitleRenderGeometry(int32_t renderWidth, int32_t renderHeight);

// A line too wide for the frame is cut once at its middle word: words 0..n/2 and the rest, each word followed by
// one blank; the second part may be empty.
std::pair<std::u16string, std::u16string> splitTooWideLine(std::u16string_view line);

struct SubtitleLayout {
  struct Line {
    std::u16string text;
    int32_t top = 0;  // top of the text cell in the picture
  };
  std::vector<Line> lines;  // the lines to draw, each at x = 4
  int32_t width = 0;
  int32_t height = 0;
};
using MeasureText = std::function<platform::TextExtent(std::u16string_view)>;
// Splits lines wider than maxLineWidth, then stacks the non-empty ones (box width rounded up to 8 after 17 pixels
// of margin, advance = cell height + 9) until the next would pass maxPictureHeight.
SubtitleLayout layoutSubtitle(const std::vector<std::u16string>& lines, const SubtitleRenderGeometry& geometry,
                              const MeasureText& measure);

class PSConverter {
 public:
  // Draws with the given font file, or with the system's subtitle face when none is given.
  explicit PSConverter(std::optional<platform::FontFile> font = std::nullopt, SubtitleMessageSink sink = {});
  ~PSConverter();
  PSConverter(PSConverter&&) noexcept;
  PSConverter& operator=(PSConverter&&) noexcept;

  int32_t loadFile(const std::u16string& path);
  // The picture's pixels stay valid until the next render on this converter.
  int32_t renderSubtitle(int32_t renderWidth, int32_t renderHeight, uint32_t& width, uint32_t& height,
                         const uint8_t*& rawData, uint32_t& rawSize, std::string* timestamp);

  const std::vector<TextSubtitle>& subtitles() const { return subtitles_; }
  int32_t current() const { return current_; }
  // The last rendered picture, one index a pixel (for callers that want to look at it, and for tests).
  const platform::IndexedPicture& picture() const { return picture_; }

  // The file's bytes as text; none when it cannot be read.
  std::optional<std::u16string> readFile(const std::u16string& path);

 private:
  bool ensureFont();
  void report(const std::string& message) const;

  std::vector<TextSubtitle> subtitles_;
  int32_t current_ = -1;
  platform::IndexedPicture picture_;
  std::vector<uint8_t> packed_;
  std::optional<platform::FontFile> fontFile_;
  std::unique_ptr<platform::RasterFont> font_;
  bool fontTried_ = false;
  SubtitleMessageSink sink_;
};

// Without a font file the converter draws with the system's subtitle face.
int32_t PSConverterCreate(PSConverter** phSubConv, SubtitleMessageSink sink = {},
                          std::optional<platform::FontFile> font = std::nullopt);
int32_t PSConverterLoadFile(PSConverter* hSubConv, const char16_t* path);
// timestamp may be null.
int32_t PSConverterRenderNext(PSConverter* hSubConv, int32_t renderWidth, int32_t renderHeight, uint32_t* width,
                              uint32_t* height, const uint8_t** rawData, uint32_t* rawSize, std::string* timestamp);
// Frees a converter made by PSConverterCreate; null is fine.
void PSConverterRelease(PSConverter* hSubConv);
