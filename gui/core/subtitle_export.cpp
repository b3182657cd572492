/*
 * Turns the subtitle rows into bitmaps and the list that places them in the TV frame. For each
 * row, exportSubtitles renders the text, has cutOut make the bitmap and its position, has
 * listTimes make the times, and joins them into one list line. listLineFault parses that line back
 * before the row's bitmap is staged. The list grows in memory and is staged after the last bitmap,
 * then a single commit() gives all files their names. A GuiError thrown earlier leaves through the
 * StagedFiles destructor, which discards what was staged.
 */
#include "gui/core/subtitle_export.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/srt_util.h"
#include "gui/core/staged_files.h"
#include "platform/file.h"

#include <cstdio>
#include <ctime>

namespace rendsy::core {

namespace {

// The three values belong together: the rate turns milliseconds into frame numbers, and the height
// bounds the bitmaps and scales with the standard named in the list's head.
struct TvFrame {
  TvStandard standard;
  double frameRate;
  int32_t height;
};

TvFrame tvFrameOf(const RenderSettings& settings) {
  return settings.palMode ? TvFrame{TvStandard::Pal, 25.0, 576} : TvFrame{TvStandard::Ntsc, 29.97, 480};
}

// "hh:mm:ss" and the milliseconds of a table time; GuiError naming the row when it has another form.
std::pair<std::string, std::string> splitTime(const std::string& time, int32_t row) {
  // The fixed length also refuses times of 100 hours or more and negative ones, which msToSrtTime
  // prints with 13 characters or more; the cuts below rely on these positions.
  if (time.size() != 12 || time[2] != ':' || time[5] != ':' || time[8] != ',')
    throw GuiError("Row " + std::to_string(row) + ": the time " + time + " does not fit the timecode file");
  return {time.substr(0, 8), time.substr(9, 3)};
}

// In millisecond form the start has a point before the milliseconds and the end a colon:
// "00:01:02.500" and "00:01:04:000". In frame form both have a colon, and 500 ms at 25 frames
// becomes "12". Only the milliseconds within the second are passed on, so the frame number stays
// below the rate.
std::pair<std::string, std::string> listTimes(const SubtitleRow& row, const RenderSettings& settings,
                                              double frameRate) {
  const auto [showClock, showMs] = splitTime(row.show, row.number);
  const auto [hideClock, hideMs] = splitTime(row.hide, row.number);
  if (settings.useMilliSec) return {showClock + "." + showMs, hideClock + ":" + hideMs};
  return {showClock + ":" + msToFrameText(showMs, frameRate), hideClock + ":" + msToFrameText(hideMs, frameRate)};
}

// The row's bitmap (indices, top row first) and its list position.
struct RowBitmap {
  int32_t width = 0;
  int32_t height = 0;
  // One palette index per pixel, row after row without padding; empty when the width or height is
  // not positive.
  std::vector<uint8_t> indices;
  ListPosition position;
};

// Copies the text rectangle pixel for pixel; only its top is converted to frame lines, the picture
// is not resized. With clipping, the bitmap is the rectangle and the position says where it goes.
// Without, the bitmap is the whole frame at 0, 0 and the rectangle is drawn at its place inside
// it.
RowBitmap cutOut(const RenderedSubtitle& rendered, const RenderSettings& settings, const TvFrame& frame) {
  const Rect& r = rendered.textRect;
  const int32_t scaledTop = frameTopOf(r.top, settings.screenY, settings.palMode);
  RowBitmap bitmap;
  int32_t width = r.width();
  int32_t height = r.height();
  int32_t targetLeft = 0;
  int32_t targetTop = 0;
  if (settings.clipBMPs) {
    if (settings.forceEvenSizes) {
      // Adds one to an odd size and nothing to an even one: 101 becomes 102.
      width += width % 2;
      height += height % 2;
    }
    bitmap.width = width;
    bitmap.height = height;
    bitmap.position = {width, height, r.left, scaledTop};
  } else {
    bitmap.width = kTvFrameWidth;
    bitmap.height = frame.height;
    bitmap.position = {kTvFrameWidth, frame.height, 0, 0};
    targetLeft = r.left;
    targetTop = scaledTop;
  }
  // A negative size cast to size_t would ask for a huge buffer. The empty bitmap does not reach
  // the encoder, because listLineFault refuses its size.
  if (bitmap.width <= 0 || bitmap.height <= 0) return bitmap;
  bitmap.indices.assign(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height), kBackgroundIndex);
  // A size made even takes one more column or row of the preview.
  for (int32_t y = 0; y < height; ++y) {
    const int32_t ty = targetTop + y;
    // Without clipping, the text may reach past the frame; those pixels are left out instead of
    // being written outside the buffer.
    if (ty < 0 || ty >= bitmap.height) continue;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t tx = targetLeft + x;
      if (tx < 0 || tx >= bitmap.width) continue;
      bitmap.indices[static_cast<size_t>(ty) * bitmap.width + tx] = rendered.picture.at(r.left + x, r.top + y);
    }
  }
  return bitmap;
}

}  // namespace

int32_t frameTopOf(int32_t previewTop, int32_t screenY, bool pal) {
  const double scale = static_cast<double>(screenY) / (pal ? 576 : 480);
  return roundHalfEven(previewTop / scale);
}

// The tests run in order and the first that fails gives the reason. The last one parses the
// finished line and compares its numbers with `p`, which catches a value that its column cannot
// hold.
std::optional<std::string> listLineFault(const std::string& line, std::string_view baseName, TimeForm form,
                                         const ListPosition& p, int32_t frameHeight) {
  if (baseName.find(' ') != std::string_view::npos) return "the file name holds a space";
  // The length is taken without the line end, which exportSubtitles adds later.
  if (line.size() > kTimecodeLineLimit)
    return "the list line is longer than " + std::to_string(kTimecodeLineLimit) + " characters";
  if (p.width < 2 || p.height < 2) return "the bitmap is smaller than 2 x 2 pixels";
  // A bitmap may touch the right and bottom edges, so a sum equal to the frame size passes.
  if (p.left < 0 || p.top < 0 || p.left + p.width > kTvFrameWidth || p.top + p.height > frameHeight)
    return "the bitmap (" + std::to_string(p.width) + " x " + std::to_string(p.height) + " at " +
           std::to_string(p.left) + ", " + std::to_string(p.top) + ") does not lie inside the " +
           std::to_string(kTvFrameWidth) + " x " + std::to_string(frameHeight) + " TV frame";
  const std::optional<size_t> nameEnd = listLineNameEnd(line);
  std::optional<ListLineFields> fields;
  if (nameEnd) fields = listLineFields(line, *nameEnd, form);
  // The order matters: `fields` is set only when `nameEnd` is, so neither is read while empty.
  if (!fields || listLineNumber(fields->width) != p.width || listLineNumber(fields->height) != p.height ||
      listLineNumber(fields->left) != p.left || listLineNumber(fields->top) != p.top ||
      marksMillisecondForm(line, *nameEnd) != (form == TimeForm::Millisecond))
    return "the position " + std::to_string(p.width) + " x " + std::to_string(p.height) + " at " +
           std::to_string(p.left) + ", " + std::to_string(p.top) + " does not fit the list line's columns";
  return std::nullopt;
}

ExportResult exportSubtitles(const ExportRequest& request, SubtitleRenderer& renderer, const ExportProgress& progress) {
  if (request.rows.empty()) throw GuiError("There is no subtitle to export: the table is empty.");
  if (request.folder.empty()) throw GuiError("Bitmaps destination folder is empty.");
  if (!platform::isDirectory(request.folder))
    throw GuiError("Bitmaps destination folder \"" + request.folder + "\" does not exist.");
  const std::string base = baseNameOf(request.subtitlePath);
  if (base.empty()) throw GuiError("No subtitle file is loaded.");

  const RenderSettings& settings = request.settings;
  const TvFrame frame = tvFrameOf(settings);
  const TimeForm form = settings.useMilliSec ? TimeForm::Millisecond : TimeForm::Frame;
  const auto palette = subtitlePalette(settings);

  TimecodeHead head;
  head.standard = frame.standard;
  head.millisecondForm = settings.useMilliSec;
  head.generated = request.stamp;
  // The head takes the first palette entries, the same palette the bitmaps are encoded with, so
  // the two agree.
  for (size_t i = 0; i < head.colours.size(); ++i) head.colours[i] = palette[i];
  std::string timecode = formatTimecodeHead(head);

  // Nothing takes its name before every file is whole: older files of these names stay as they were until then.
  StagedFiles staged(request.folder);
  for (size_t i = 0; i < request.rows.size(); ++i) {
    if (progress) progress(i, request.rows.size());
    const SubtitleRow& row = request.rows[i];
    const RenderedSubtitle rendered = renderer.render(row.text, row.lines, settings);
    const RowBitmap bitmap = cutOut(rendered, settings, frame);
    const auto [start, end] = listTimes(row, settings, frame.frameRate);
    const ListPosition& p = bitmap.position;
    const std::string line = formatListLine(base, row.number, start, end, p.width, p.height, p.left, p.top);
    // Comes before the row's bitmap is encoded and staged; the throw also drops the rows staged
    // before it.
    if (auto fault = listLineFault(line, base, form, p, frame.height))
      throw GuiError("Row " + std::to_string(row.number) + " cannot be exported: " + *fault + ".");

    char name[32];
    // Row 7 gives "00007.bmp" behind the base name. Row numbers must differ, as nothing else tells
    // the bitmap names apart.
    std::snprintf(name, sizeof name, "%.5d.bmp", row.number);
    const std::vector<uint8_t> bytes = encodeBmp4(bitmap.width, bitmap.height, bitmap.indices, palette);
    staged.write(base + name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    timecode += line + "\r\n";
  }
  // The timecode file last, so that it names only bitmaps already in place.
  staged.write(base + ".sub", timecode);
  std::vector<std::string> files = staged.commit();
  // commit() returns the paths in the order of writing, so the last is the timecode file and the
  // rest are the bitmaps in row order.
  const std::string timecodePath = std::move(files.back());
  files.pop_back();
  return {timecodePath, std::move(files)};
}

// localtime_r fills the caller's own struct, not a buffer shared between threads. Its months count
// from 0 and its years from 1900, hence the two additions.
TimecodeStamp currentStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  TimecodeStamp stamp;
  stamp.day = local.tm_mday;
  stamp.month = local.tm_mon + 1;
  stamp.year = local.tm_year + 1900;
  stamp.hour = local.tm_hour;
  stamp.minute = local.tm_min;
  stamp.second = local.tm_sec;
  return stamp;
}

}  // namespace rendsy::core
