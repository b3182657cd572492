#pragma once
// The subtitle track tool's reading of a timecode file into its entry table, in two passes: the first counts the
// list lines, the second reads the header's TV standard and then each list line, checks and moves the bitmap's
// place in the frame, builds the time texts and finds the bitmap file. Every step is logged; the first fault ends
// the run with a TilvexFailure.

#include "subtool/tilvex_log.h"
#include "subtool/tilvex_settings.h"

#include <cstdint>
#include <string>
#include <vector>

// The entry table holds at most this many subtitles.
inline constexpr int32_t kMaxSubtitleEntries = 4999;

struct SubtitleEntry {
  std::string start;       // hh:mm:ss.mmm
  std::string end;         // hh:mm:ss.mmm
  std::string bitmapPath;  // the name under which the bitmap was found, as it was formed
  int32_t x1 = 0;          // after moving and rounding down to even
  int32_t y1 = 0;
  int32_t x2 = 0;  // x1 + width - 1, width from the list line (logged only)
  int32_t y2 = 0;
};

struct TimecodeTable {
  int32_t count = 0;         // N of the first pass: list lines + 1
  int32_t frameHeight = 0;   // 576 PAL, 480 NTSC
  int32_t streamHeight = 0;  // 480 in pal mode 1, else the frame height
  std::vector<SubtitleEntry> entries;
};

// Reads settings.timecodeFile; throws TilvexFailure with the run's message on the first fault.
TimecodeTable readTimecodeFile(const TilvexSettings& settings, TilvexLog& log);

// The stream height of the subtitle file for a frame height and pal mode.
int32_t streamHeightOf(int32_t frameHeight, int32_t palMode);
