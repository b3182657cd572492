#pragma once
// The subtitle track tool's command line: two file arguments and up to four options in any order. An option is
// compared whole and with case against the keywords; anything else is the bitmap folder, used as a plain prefix
// of every bitmap name. When several arguments set the same setting, the later one counts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TilvexSettings {
  std::string timecodeFile;
  std::string subtitleFile;
  std::string bitmapFolder;
  int32_t palMode = 2;      // "PALMODE1", "PALMODE2"
  int32_t paletteMode = 0;  // "VELDMOR1" to "VELDMOR4": colour n - 1 of every packet becomes black
  bool reposition = false;  // "REPOS"
};

enum class TilvexArgumentProblem { None, NotEnough, TooMany };

struct TilvexArguments {
  TilvexArgumentProblem problem = TilvexArgumentProblem::None;
  TilvexSettings settings;
};

// `arguments` excludes the program name: two to six of them are accepted.
TilvexArguments parseTilvexArguments(std::span<const std::string> arguments);

// The problem's message ("Not enough parameter", "To many parameter"), empty for none.
std::string tilvexArgumentMessage(TilvexArgumentProblem problem);
// The seven usage lines.
std::vector<std::string> tilvexUsageLines();
// The six lines that report the settings before the run.
std::vector<std::string> tilvexSettingsReport(const TilvexSettings& settings);
