#pragma once
// The main window's settings and the settings file "RENDSY.ini" (one section "cfg", thirty keys in a fixed order).
// The file is read from the user's configuration folder, or, when there is none yet, from beside the program;
// it is always written to the user's configuration folder.

#include "gui/core/colours.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rendsy::core {

class IniFile;

struct RenderSettings {
  int32_t screenX = 720;  // preview size in pixels
  int32_t screenY = 540;
  Colour outLineColor = 0x000000;
  Colour backGroundColor = 0x202020;
  Colour subtitleColor = 0xFFFFFF;
  bool preview = true;  // reference lines drawn
  bool palMode = false;
  int32_t overlay = 5;  // safe-area inset, percent
  int32_t outLineWidth = 2;
  int32_t bottomMargin = 50;
  bool refLines = true;
  bool aspect4to3 = true;
  bool aspect16to9 = false;
  bool multipleOf16 = false;
  bool forceEvenSizes = true;
  bool useMilliSec = false;
  bool centerDialogs = false;
  Colour refLinesColor = 0x00FFFF;
  int32_t movieResX = 640;
  int32_t movieResY = 352;
  std::string subtitleFontName = "Arial";
  int32_t subTitleSize = 22;  // points
  bool forceBold = true;      // key SubtitleStyle
  bool usePlainText = false;
  std::string quibDir;
  std::string tilvexDir;
  bool clipBMPs = true;
  bool stretchMovieBox = true;
  std::string bmpFolder;
  int32_t subCharset = 1;  // index into the charset list

  friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};

// Every key from the file, a default for each key that is missing or holds no readable value (for numbers: a
// value outside the range the window's control for it offers; the preview is at most 720 pixels wide, as wide
// as the TV frame the export places bitmaps in).
RenderSettings settingsFromIni(const IniFile& file);
// The thirty keys in their order.
IniFile settingsToIni(const RenderSettings& settings);

// "$XDG_CONFIG_HOME/rendsy/RENDSY.ini" ("$HOME/.config/..." without the variable); empty when neither is set.
std::string userSettingsPath();
// The file beside the program, read when the user has none yet.
std::string programSettingsPath();

// The user's file, else the program's, else the defaults. A file that cannot be read gives the defaults.
RenderSettings loadSettings(const std::string& userPath, const std::string& programPath);
// Writes the user's file, making its folder when needed; throws GuiError naming the file when that fails.
void saveSettings(const RenderSettings& settings, const std::string& userPath);

// The heights the preview's aspect choice sets: the preview picture, the panel around it and the subtitle table
// below it.
struct PreviewGeometry {
  int32_t screenY;
  int32_t panelHeight;
  int32_t tableTop;
  int32_t tableHeight;
  friend bool operator==(const PreviewGeometry&, const PreviewGeometry&) = default;
};
PreviewGeometry previewGeometry(bool wide, bool multipleOf16);
// The same heights for a preview picture of screenY lines, as the settings file gives it at start.
PreviewGeometry previewGeometryOf(int32_t screenY);

}  // namespace rendsy::core
