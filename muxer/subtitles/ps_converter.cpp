/*
 * Loads SRT and MicroDVD files into one list and renders its entries, one per call, as packed
 * indexed pictures with a time text. loadFile appends to the list and rewinds current_;
 * renderSubtitle takes the entry there and moves on until the list is used up. Rendering needs the
 * font first, then the geometry for the frame size, then the layout, which measures with the font
 * at that size. The PSConverter functions at the end wrap the class behind a pointer and result
 * codes.
 */
#include "muxer/subtitles/ps_converter.h"

#include "muxer/subtitles/subtitle_font.h"
#include "platform/file.h"
#include "support/text_convert.h"
#include "support/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Space between the cell of one line and the next, and around the text inside the picture.
constexpr int32_t kLineGap = 9;
// Text starts 4 pixels from the left and top. The 17 is added to the text width for both sides
// together, which leaves at least 13 on the right unless the picture width is capped.
constexpr int32_t kTextInset = 4;
constexpr int32_t kBoxMargin = 17;

// Serves the message about times that do not fit. The widths are minimums, so 123 hours print in
// full, and 64 bytes hold four ints of any value.
std::string describeTime(const SubtitleTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", time.hours, time.minutes, time.seconds, time.milliseconds);
  return text;
}

}  // namespace

SubtitleRenderGeometry subtitleRenderGeometry(int32_t renderWidth, int32_t renderHeight) {
  SubtitleRenderGeometry geometry;
  // The point size is 1/22 of the frame height, taken in single precision so that every frame height keeps the
  // font size its subtitles have always had.
  const int32_t points = static_cast<int32_t>(std::trunc(static_cast<float>(renderHeight) * 0.045454547f));
  // The point size is cut to a whole number: a height of 480 gives 21.8, so 21 points.
  geometry.fontEmHeight = emHeightForPoints(points);
  geometry.penWidth = outlinePenWidth(renderHeight);
  geometry.maxLineWidth = static_cast<int32_t>(std::trunc(renderWidth * 0.8));
  // Rounding up and then taking off 8 keeps the limit a multiple of 8 below the frame size: 720
  // and 718 both give 712. Negative sizes become 0 before the unsigned cast, and 0 gives -8, which
  // layoutSubtitle turns into an empty picture.
  geometry.maxPictureWidth =
      static_cast<int32_t>(roundUpToMultiple(static_cast<uint32_t>(std::max(renderWidth, 0)), 8)) - 8;
  geometry.maxPictureHeight =
      static_cast<int32_t>(roundUpToMultiple(static_cast<uint32_t>(std::max(renderHeight, 0)), 8)) - 8;
  return geometry;
}

std::pair<std::u16string, std::u16string> splitTooWideLine(std::u16string_view line) {
  const std::vector<std::u16string> words = splitWString(line, u" ");
  std::pair<std::u16string, std::u16string> parts;
  const size_t half = words.size() / 2;
  for (size_t i = 0; i < words.size(); ++i) {
    // The word at the middle index still belongs to the first part: five words split into 3 and 2,
    // four into 3 and 1. Every word gets a space after it, so a part that is not empty ends in
    // one.
    std::u16string& part = i <= half ? parts.first : parts.second;
    part += words[i];
    part += u' ';
  }
  return parts;
}

SubtitleLayout layoutSubtitle(const std::vector<std::u16string>& lines, const SubtitleRenderGeometry& geometry,
                              const MeasureText& measure) {
  // A too wide line is split once and its parts are not split again; the picture width is capped
  // further down.
  std::vector<std::u16string> kept;
  for (const std::u16string& line : lines) {
    if (measure(line).width <= geometry.maxLineWidth) {
      kept.push_back(line);
      continue;
    }
    auto [first, second] = splitTooWideLine(line);
    kept.push_back(std::move(first));
    kept.push_back(std::move(second));
  }

  SubtitleLayout layout;
  int64_t height = 0;
  int64_t width = 0;
  for (std::u16string& line : kept) {
    if (line.empty()) continue;
    const platform::TextExtent extent = measure(line);
    // A text 300 wide needs 317 and gets a box of 320.
    const int64_t box = roundUpToMultiple(static_cast<uint32_t>(std::max(extent.width, 0)) + kBoxMargin, 8);
    const int64_t advance = static_cast<int64_t>(extent.height) + kLineGap;
    if (height + advance > geometry.maxPictureHeight) break;
    layout.lines.push_back({std::move(line), static_cast<int32_t>(kTextInset + height)});
    height += advance;
    width = std::max(width, box);
  }
  width = std::min<int64_t>(width, std::max(geometry.maxPictureWidth, 0));
  layout.width = static_cast<int32_t>(width + width % 2);
  // An odd height such as 39 becomes 40. With a limit that is a multiple of 8 the added row cannot
  // exceed it. Without any kept line both sides are 0.
  layout.height = static_cast<int32_t>(height + height % 2);
  return layout;
}

PSConverter::PSConverter(std::optional<platform::FontFile> font, SubtitleMessageSink sink)
    : fontFile_(std::move(font)), sink_(std::move(sink)) {}

PSConverter::~PSConverter() = default;
PSConverter::PSConverter(PSConverter&&) noexcept = default;
PSConverter& PSConverter::operator=(PSConverter&&) noexcept = default;

void PSConverter::report(const std::string& message) const {
  if (sink_) sink_(message);
}

std::optional<std::u16string> PSConverter::readFile(const std::u16string& path) {
  const auto utf8Path = encodeUtf8String(path);
  if (!utf8Path) return std::nullopt;
  platform::UniqueFd file(platform::openFile(*utf8Path, platform::OpenMode::ReadOnly));
  if (!file.valid()) return std::nullopt;
  const int64_t size = platform::sizeOfFile(file.get());
  if (size < 0) return std::nullopt;
  // The buffer is as large as the file says it is, so running out of memory counts as an
  // unreadable file rather than ending the run.
  try {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Fewer bytes than the size announced, as when the file shrinks meanwhile, reject the whole
    // file.
    if (platform::readFully(file.get(), bytes.data(), bytes.size()) != size) return std::nullopt;
    bool wasLegacy = false;
    std::u16string text = decodeSubtitleText(bytes, &wasLegacy);
    if (wasLegacy) report("Warning: " + *utf8Path + " is not UTF-8 text; it is read as Windows-1252.");
    return text;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

int32_t PSConverter::loadFile(const std::u16string& path) {
  const auto format = textSubtitleFormatOf(path);
  if (!format) return kPSConverterNoSubtitle;
  const auto text = readFile(path);
  if (!text) return kPSConverterNoSubtitle;
  std::vector<TextSubtitle> loaded = *format == TextSubtitleFormat::Srt ? parseSrt(*text) : parseMicroDvd(*text);
  // Entries are appended in load order and not sorted by time across files.
  subtitles_.insert(subtitles_.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
  // Rewinding means that a load after rendering has begun makes the earlier subtitles come again.
  // A failed load returns before this and changes neither list nor position.
  current_ = 0;
  return kPSConverterOk;
}

bool PSConverter::ensureFont() {
  if (font_) return true;
  if (fontTried_) return false;
  // Set before the attempt, so a failure is reported once and not again for every subtitle.
  fontTried_ = true;
  if (!fontFile_) fontFile_ = findSubtitleFont();
  if (!fontFile_) {
    report("No font was found to draw subtitles with.");
    return false;
  }
  std::string error;
  font_ = platform::RasterFont::open(fontFile_->path, fontFile_->faceIndex, &error);
  if (!font_) report("Subtitles cannot be drawn: " + error + ".");
  return font_ != nullptr;
}

int32_t PSConverter::renderSubtitle(int32_t renderWidth, int32_t renderHeight, uint32_t& width, uint32_t& height,
                                    const uint8_t*& rawData, uint32_t& rawSize, std::string* timestamp) {
  // Neither this return nor the one for a missing font moves the position or touches the outputs.
  if (current_ < 0 || static_cast<size_t>(current_) >= subtitles_.size()) return kPSConverterNoSubtitle;
  if (!ensureFont()) return kPSConverterNoFont;
  const TextSubtitle& subtitle = subtitles_[static_cast<size_t>(current_)];
  const int32_t number = current_ + 1;
  // Moved on before anything can fail, so a skipped subtitle is not tried again and the caller can
  // simply ask for the next one.
  ++current_;
  // A skipped subtitle thus leaves an empty picture and a null pointer; the timestamp is written
  // only on success.
  width = height = rawSize = 0;
  rawData = nullptr;

  const auto timeText = formatSubtitleTimeText(subtitle.start, subtitle.end);
  if (!timeText) {
    report("Subtitle " + intToString(number) + " skipped: its times " + describeTime(subtitle.start) + " --> " +
           describeTime(subtitle.end) + " do not fit a subtitle packet (hours must stay below 100).");
    return kPSConverterSkipped;
  }

  try {
    const SubtitleRenderGeometry geometry = subtitleRenderGeometry(renderWidth, renderHeight);
    // The size must be set before the layout, whose measurements come from this same font.
    if (!font_->setPixelSize(geometry.fontEmHeight)) {
      report("Subtitle " + intToString(number) + " skipped: no font size fits a frame of " + intToString(renderWidth) +
             " x " + intToString(renderHeight) + ".");
      return kPSConverterSkipped;
    }
    const SubtitleLayout layout =
        layoutSubtitle(subtitle.lines, geometry, [this](std::u16string_view text) { return font_->measure(text); });
    picture_ = platform::IndexedPicture(layout.width, layout.height);
    bool drawn = true;
    // All outlines are drawn before any text, so that the outline of one line cannot cover the
    // text of its neighbour.
    for (const SubtitleLayout::Line& line : layout.lines) {
      drawn &= font_->drawOutline(picture_, kTextInset, line.top, line.text, geometry.penWidth, 1);
    }
    for (const SubtitleLayout::Line& line : layout.lines) {
      drawn &= font_->drawText(picture_, kTextInset, line.top, line.text, 2);
    }
    if (!drawn) {
      report("Subtitle " + intToString(number) + " skipped: its picture could not be made.");
      return kPSConverterSkipped;
    }
    // Packing allocates as well, so it stays inside the try block.
    packed_ = picture_.packedBottomUp();
  } catch (const std::bad_alloc&) {
    report("Subtitle " + intToString(number) + " skipped: not enough memory for its picture.");
    return kPSConverterSkipped;
  }

  width = static_cast<uint32_t>(picture_.width());
  height = static_cast<uint32_t>(picture_.height());
  // Points into packed_, so the caller must use or copy the picture before the next render or the
  // release.
  rawData = packed_.data();
  rawSize = static_cast<uint32_t>(packed_.size());
  if (timestamp) *timestamp = *timeText;
  return kPSConverterOk;
}

int32_t PSConverterCreate(PSConverter** phSubConv, SubtitleMessageSink sink, std::optional<platform::FontFile> font) {
  if (!phSubConv) return kPSConverterBadArgument;
  *phSubConv = new (std::nothrow) PSConverter(std::move(font), std::move(sink));
  // The nothrow new yields null instead of throwing, and the caller's handle is then null too. A
  // handle that was made must go to PSConverterRelease.
  return *phSubConv ? kPSConverterOk : kPSConverterNoMemory;
}

int32_t PSConverterLoadFile(PSConverter* hSubConv, const char16_t* path) {
  if (!hSubConv || !path) return kPSConverterBadArgument;
  // The path is turned into a string here and so must end in a NUL.
  return hSubConv->loadFile(path);
}

int32_t PSConverterRenderNext(PSConverter* hSubConv, int32_t renderWidth, int32_t renderHeight, uint32_t* width,
                              uint32_t* height, const uint8_t** rawData, uint32_t* rawSize, std::string* timestamp) {
  // Only timestamp may be null; the other pointers are dereferenced in the call below.
  if (!hSubConv || !width || !height || !rawData || !rawSize) return kPSConverterBadArgument;
  return hSubConv->renderSubtitle(renderWidth, renderHeight, *width, *height, *rawData, *rawSize, timestamp);
}

// A null handle is allowed, since deleting null does nothing.
void PSConverterRelease(PSConverter* hSubConv) { delete hSubConv; }
