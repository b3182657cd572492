/*
 * Turns the command line into TilvexSettings and supplies the texts printed about it.
 * parseTilvexArguments reports a wrong count through `problem`, which has to be checked before the
 * settings are used; tilvexArgumentMessage and tilvexUsageLines then explain it, while
 * tilvexSettingsReport echoes accepted settings.
 */
#include "subtool/tilvex_settings.h"

#include "support/text_convert.h"

#include <string_view>

namespace {

constexpr size_t kMinimumArguments = 2;
// Two file names, the bitmap folder and three kinds of keyword.
constexpr size_t kMaximumArguments = 6;

// Applies one optional argument; false when it is no keyword.
bool applyKeyword(std::string_view argument, TilvexSettings& settings) {
  // Keywords are compared exactly, so "repos" in small letters is not one.
  if (argument == "PALMODE1") {
    settings.palMode = 1;
  } else if (argument == "PALMODE2") {
    settings.palMode = 2;
  } else if (argument.size() == 8 && argument.starts_with("VELDMOR") && argument[7] >= '1' && argument[7] <= '4') {
    // The size test runs first, so index 7 exists when it is read. "VELDMOR3" gives '3' - '0' = 3.
    settings.paletteMode = argument[7] - '0';
  } else if (argument == "REPOS") {
    settings.reposition = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

TilvexArguments parseTilvexArguments(std::span<const std::string> arguments) {
  TilvexArguments result;
  if (arguments.size() < kMinimumArguments) {
    result.problem = TilvexArgumentProblem::NotEnough;
    return result;
  }
  if (arguments.size() > kMaximumArguments) {
    result.problem = TilvexArgumentProblem::TooMany;
    return result;
  }
  result.settings.timecodeFile = arguments[0];
  result.settings.subtitleFile = arguments[1];
  for (size_t i = kMinimumArguments; i < arguments.size(); ++i) {
    // Optional arguments may come in any order, and whatever is no keyword becomes the bitmap
    // folder. When a setting is given twice, the later argument wins.
    if (!applyKeyword(arguments[i], result.settings)) result.settings.bitmapFolder = arguments[i];
  }
  return result;
}

std::string tilvexArgumentMessage(TilvexArgumentProblem problem) {
  switch (problem) {
    case TilvexArgumentProblem::NotEnough:
      return "Not enough parameter";
    case TilvexArgumentProblem::TooMany:
      return "To many parameter";
    // None leaves the switch and gets the empty text below.
    case TilvexArgumentProblem::None:
      break;
  }
  return {};
}

std::vector<std::string> tilvexUsageLines() {
  return {
      "tilvex 1 2 3 (4) (5) (6)",
      "1: Timecodefile (Philips SVCD-Designer .sub format",
      "2: Output subtitle file (.quib format)",
      "3: (optional) Path to bitmap files",
      "4: (optional) PALMODE1/PALMODE2(default)",
      "5: (optional) VELDMOR1/VELDMOR2/VELDMOR3/VELDMOR4",
      "6: (optional) REPOS",
  };
}

std::vector<std::string> tilvexSettingsReport(const TilvexSettings& settings) {
  return {
      "Timecode file: " + settings.timecodeFile,
      "Subtitle file: " + settings.subtitleFile,
      "Bitmap file path: " + settings.bitmapFolder,
      "PAL Mode: " + intToString(settings.palMode),
      "VELDMOR Mode: " + intToString(settings.paletteMode),
      std::string("REPOS Mode: ") + (settings.reposition ? "1" : "0"),
  };
}
