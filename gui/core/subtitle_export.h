#pragma once
// The export of the subtitle table: one 4-bit bitmap per row ("<folder>/<base>NNNNN.bmp") and the timecode file
// ("<folder>/<base>.sub") that lists them, for the subtitle track tool to turn into a Quib subtitle file.
//
// Every row is rendered as the preview shows it; its text rectangle is cut out (or, without clipping, placed into
// a picture of the whole TV frame). Each list line is checked against what the tool can read before anything of
// its row is written, and a row that would not read back stops the export with a message naming it. The files
// take their names only when every one of them is whole (see staged_files.h): a failed export leaves the folder
// as it was, older files of the same names included.

#include "gui/core/renderer.h"
#include "gui/core/settings.h"
#include "gui/core/subtitle_files.h"
#include "subtool/timecode_file.h"

#include <functional>
#include <string>
#include <vector>

namespace rendsy::core {

struct ExportRequest {
  std::vector<SubtitleRow> rows;
  RenderSettings settings;
  std::string folder;        // the bitmap folder; must exist
  std::string subtitlePath;  // the subtitle file the rows came from; its base name names the files
  TimecodeStamp stamp;       // when the export ran, for the timecode file's comment line
};

struct ExportResult {
  std::string timecodeFile;
  std::vector<std::string> bitmaps;  // full paths, in row order
};

// Called before each row with its index and the number of rows.
using ExportProgress = std::function<void(size_t row, size_t rows)>;

// Throws GuiError (with the folder left as it was) when there are no rows, the folder is unset or missing, a row
// cannot be rendered or placed, or a file cannot be written.
ExportResult exportSubtitles(const ExportRequest& request, SubtitleRenderer& renderer,
                             const ExportProgress& progress = {});

// The local date and time now, with this system's separators.
TimecodeStamp currentStamp();

// The top of a bitmap in the TV frame for its top in the preview: the preview's height stands for the frame's
// 576 (PAL) or 480 (NTSC) lines. Left is not scaled: the preview is as wide as the frame.
int32_t frameTopOf(int32_t previewTop, int32_t screenY, bool pal);

// The list line's position fields for one rendered row, and the checks the subtitle track tool makes of them.
struct ListPosition {
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
};
// None when the line reads back as written and within the frame; else the reason.
std::optional<std::string> listLineFault(const std::string& line, std::string_view baseName, TimeForm form,
                                         const ListPosition& position, int32_t frameHeight);

}  // namespace rendsy::core
