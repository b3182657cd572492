/*
 * Carries the settings to and from the entries of a profile file, finds where that file lives, and
 * works out the window heights that go with a preview height. Loading runs from path to file text
 * to IniFile to RenderSettings, and saving takes the same steps backwards. settingsFromIni starts
 * from the struct's defaults and overwrites a field only when its value is accepted, so one
 * damaged value costs one setting. Reading and writing each list the keys separately: a new key
 * must go into both lists, or it is lost on one of the two ways.
 */
#include "gui/core/settings.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/ini_file.h"
#include "platform/exe_dir.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace rendsy::core {

namespace {

constexpr const char* kSection = "cfg";
constexpr const char* kFileName = "RENDSY.ini";

// Accepts a decimal integer that fills the whole text and fits 32 bits. "12px" fails because
// reading stops before the end, and "99999999999" because it is out of range.
std::optional<int32_t> integerOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  int32_t value = 0;
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars takes a minus sign but no plus, so "+5" needs its sign skipped; a lone "+" leaves
  // no digits and fails.
  if (*first == '+') ++first;
  const auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
  return value;
}

// A value outside the range its control offers counts as unreadable: sizes from a damaged file would otherwise
// reach the renderer's allocations.
void readInteger(const IniFile& file, const char* key, int32_t& field, int32_t minimum, int32_t maximum) {
  // A value out of range is dropped, not moved to the nearest limit: "ScreenX=900" leaves the
  // default 720.
  if (auto value = integerOf(file.value(kSection, key)); value && *value >= minimum && *value <= maximum)
    field = *value;
}
// Any integer other than 0 counts as true.
void readBoolean(const IniFile& file, const char* key, bool& field) {
  // A word such as "yes" is no integer and leaves the default standing.
  if (auto value = integerOf(file.value(kSection, key))) field = *value != 0;
}
void readColour(const IniFile& file, const char* key, Colour& field) {
  if (auto text = file.value(kSection, key))
    if (auto value = colourFromText(*text)) field = *value;
}
void readText(const IniFile& file, const char* key, std::string& field) {
  // Text has no unreadable form, so even an empty value replaces the default.
  if (auto value = file.value(kSection, key)) field = *value;
}

}  // namespace

RenderSettings settingsFromIni(const IniFile& file) {
  RenderSettings s;
  // Both limits are themselves allowed. The struct's defaults lie within these ranges, so saved
  // defaults are accepted when read back; keep that so when changing either.
  readInteger(file, "ScreenX", s.screenX, 1, 720);
  readInteger(file, "ScreenY", s.screenY, 1, 576);
  readColour(file, "OutLineColor", s.outLineColor);
  readColour(file, "BackGroundColor", s.backGroundColor);
  readColour(file, "SubtitleColor", s.subtitleColor);
  readBoolean(file, "Preview", s.preview);
  readBoolean(file, "PALMode", s.palMode);
  readInteger(file, "Overlay", s.overlay, 1, 100);
  readInteger(file, "OutLineWidth", s.outLineWidth, 1, 10);
  readInteger(file, "BottomMargin", s.bottomMargin, 1, 480);
  readBoolean(file, "RefLines", s.refLines);
  readBoolean(file, "4:3AR", s.aspect4to3);
  readBoolean(file, "16:9AR", s.aspect16to9);
  readBoolean(file, "MultipleOf16", s.multipleOf16);
  readBoolean(file, "ForceEvenSizes", s.forceEvenSizes);
  readBoolean(file, "UseMilliSec", s.useMilliSec);
  readBoolean(file, "CenterDialogs", s.centerDialogs);
  readColour(file, "RefLinesColor", s.refLinesColor);
  readInteger(file, "MovieResX", s.movieResX, 1, 720);
  readInteger(file, "MovieResY", s.movieResY, 1, 480);
  readText(file, "SubtitleFontName", s.subtitleFontName);
  readInteger(file, "SubTitleSize", s.subTitleSize, 1, 100);
  readBoolean(file, "SubtitleStyle", s.forceBold);
  readBoolean(file, "UsePlainText", s.usePlainText);
  readText(file, "QuibDir", s.quibDir);
  readText(file, "TilvexDir", s.tilvexDir);
  readBoolean(file, "ClipBMPs", s.clipBMPs);
  readBoolean(file, "StretchMovieBox", s.stretchMovieBox);
  readText(file, "BMPFolder", s.bmpFolder);
  readInteger(file, "SubCharset", s.subCharset, 0, 18);
  return s;
}

// The order of the calls below is the order of the keys in the file, because setValue appends each
// new key to the end of its section. The first call also creates the section.
IniFile settingsToIni(const RenderSettings& s) {
  IniFile file;
  auto integer = [&](const char* key, int32_t value) { file.setValue(kSection, key, std::to_string(value)); };
  auto boolean = [&](const char* key, bool value) { file.setValue(kSection, key, value ? "1" : "0"); };
  auto colour = [&](const char* key, Colour value) { file.setValue(kSection, key, colourToText(value)); };
  auto text = [&](const char* key, const std::string& value) { file.setValue(kSection, key, value); };
  integer("ScreenX", s.screenX);
  integer("ScreenY", s.screenY);
  colour("OutLineColor", s.outLineColor);
  colour("BackGroundColor", s.backGroundColor);
  colour("SubtitleColor", s.subtitleColor);
  boolean("Preview", s.preview);
  boolean("PALMode", s.palMode);
  integer("Overlay", s.overlay);
  integer("OutLineWidth", s.outLineWidth);
  integer("BottomMargin", s.bottomMargin);
  boolean("RefLines", s.refLines);
  boolean("4:3AR", s.aspect4to3);
  boolean("16:9AR", s.aspect16to9);
  boolean("MultipleOf16", s.multipleOf16);
  boolean("ForceEvenSizes", s.forceEvenSizes);
  boolean("UseMilliSec", s.useMilliSec);
  boolean("CenterDialogs", s.centerDialogs);
  colour("RefLinesColor", s.refLinesColor);
  integer("MovieResX", s.movieResX);
  integer("MovieResY", s.movieResY);
  text("SubtitleFontName", s.subtitleFontName);
  integer("SubTitleSize", s.subTitleSize);
  boolean("SubtitleStyle", s.forceBold);
  boolean("UsePlainText", s.usePlainText);
  text("QuibDir", s.quibDir);
  text("TilvexDir", s.tilvexDir);
  boolean("ClipBMPs", s.clipBMPs);
  boolean("StretchMovieBox", s.stretchMovieBox);
  text("BMPFolder", s.bmpFolder);
  integer("SubCharset", s.subCharset);
  return file;
}

std::string userSettingsPath() {
  std::string folder;
  // A relative XDG_CONFIG_HOME is passed over, as the XDG specification asks; it would make the
  // file's place depend on the working directory. An empty one fails the same test, and HOME is
  // tried next.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = joinPath(home, ".config");
  } else {
    return {};
  }
  return joinPath(joinPath(folder, "rendsy"), kFileName);
}

std::string programSettingsPath() {
  const std::string folder = platform::executableDirectory();
  // Joining an empty folder would give the bare file name, which would be looked for in the
  // working directory. The empty path makes loadSettings skip this place instead.
  return folder.empty() ? std::string() : joinPath(folder, kFileName);
}

RenderSettings loadSettings(const std::string& userPath, const std::string& programPath) {
  // The order matters: the first path that names a regular file decides, and the two files are not
  // merged.
  for (const std::string& path : {userPath, programPath}) {
    std::error_code error;
    // With an error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) continue;
    try {
      return settingsFromIni(IniFile::parse(readWholeFile(path)));
    } catch (const GuiError&) {
      // Returns rather than trying the next path, so an unreadable user's file is not quietly
      // replaced by the program's settings. Malformed lines do not lead here, as parse() skips
      // them.
      return RenderSettings{};
    }
  }
  return RenderSettings{};
}

void saveSettings(const RenderSettings& settings, const std::string& userPath) {
  // userSettingsPath() gives an empty path when it finds no folder to use.
  if (userPath.empty()) throw GuiError("Cannot save the settings: no configuration folder (HOME is not set)");
  std::error_code error;
  // Makes missing parent folders too, and a folder that already exists is no error. It has to come
  // before the write, which puts its temporary file in this folder.
  std::filesystem::create_directories(folderOf(userPath), error);
  if (error) throw GuiError("Cannot create folder \"" + folderOf(userPath) + "\": " + error.message());
  writeFileReplacing(userPath, settingsToIni(settings).text());
}

// At a width of 720 pixels, 405 lines make a 16:9 picture and 540 a 4:3 one.
PreviewGeometry previewGeometry(bool wide, bool multipleOf16) {
  int32_t screenY = wide ? 405 : 540;
  // Rounds down to a multiple of 16: 405 becomes 400 and 540 becomes 528.
  if (multipleOf16) screenY -= screenY % 16;
  return previewGeometryOf(screenY);
}

PreviewGeometry previewGeometryOf(int32_t screenY) {
  // The panel frames the picture with 4 pixels on each side; the table follows 12 pixels below the panel and
  // ends where it always ends, above the window's bottom edge.
  constexpr int32_t kTableBottom = 665;
  // With 540 lines the panel is 548 high and the table starts at 560 with a height of 105; with
  // 405 lines they are 413, 425 and 240. The table gives up what the picture gains, and at 576
  // lines, the most the settings file may hold, 69 pixels are left for it.
  return {screenY, screenY + 8, screenY + 20, kTableBottom - (screenY + 20)};
}

}  // namespace rendsy::core
