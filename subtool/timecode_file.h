#pragma once
// The timecode file: the list of subtitle bitmaps with their display times and their places in the TV frame that
// the GUI writes and the subtitle track tool reads. An 8-bit text file: comment lines beginning with "#", a
// "[HEADER]" section (with the FRAMERATE line), a "[PALETTE]" section, and from the line "[LIST]" on one list line
// per subtitle:
//
//   movie00012.bmp 00:01:02:12 00:01:05:00 404 080 158 466    frame form: hh:mm:ss:ff, ff the frame in the second
//   movie00012.bmp 00:01:02.480 00:01:05:010 404 080 158 466  millisecond form: "." before the start's mmm
//
// The numbers are width, height, left and top of the bitmap. Fields sit in fixed columns counted from a, the
// column of the first space at column 1 or later. The writer ends every line with CR LF; the reader takes CR LF
// or LF and lines of at most 98 characters.

#include "subtool/bmp4.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t kTimecodeLineLimit = 98;
inline constexpr std::string_view kTimecodeListLine = "[LIST]";
inline constexpr int32_t kTvFrameWidth = 720;

enum class TvStandard { Unset, Pal, Ntsc };

// 576 lines for PAL, 480 for NTSC, 0 when unset.
int32_t frameHeightOf(TvStandard standard);
// Milliseconds per frame number when a frame-form time is read back: 40 for PAL, 33 for NTSC.
int32_t frameMillisecondsOf(TvStandard standard);

// A FRAMERATE line: the first nine characters are "FRAMERATE"; its value is the (up to) four characters from
// column 10, which name the standard when they are exactly "PAL" or "NTSC".
bool isFramerateLine(std::string_view line);
std::string_view framerateValue(std::string_view line);
TvStandard standardOfFramerateValue(std::string_view value);

enum class TimeForm { Frame, Millisecond };

// The texts of one list line's fields, as they stand in their columns.
struct ListLineFields {
  std::string bitmapName;
  std::string startClock;     // hh:mm:ss
  std::string startFraction;  // frame number (2 characters) or milliseconds (3)
  std::string endClock;
  std::string endFraction;
  std::string width;  // 3 characters each
  std::string height;
  std::string left;
  std::string top;
};

// Column of the first space at column 1 or later: the end of the bitmap name. None when the line has none.
std::optional<size_t> listLineNameEnd(std::string_view line);
// True when the character at column nameEnd + 9 is a full stop: the line is in millisecond form.
bool marksMillisecondForm(std::string_view line, size_t nameEnd);
// The number of characters a line must hold to carry every field of its form.
size_t listLineLength(size_t nameEnd, TimeForm form);
// The field texts; none when the line is shorter than its form's last column.
std::optional<ListLineFields> listLineFields(std::string_view line, size_t nameEnd, TimeForm form);

// A list line's number field as the reader takes it: leading white space, an optional sign, then decimal digits
// as far as they go (0 when none lead).
int32_t listLineNumber(std::string_view text);
// "hh:mm:ss" of digits.
bool isClockText(std::string_view text);
bool isDigitText(std::string_view text);

// The writer's side.

// Local date and time of an export, with the user's date and time separators.
struct TimecodeStamp {
  int32_t day = 1;
  int32_t month = 1;
  int32_t year = 2000;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  char dateSeparator = '/';
  char timeSeparator = ':';
};

struct TimecodeHead {
  TvStandard standard = TvStandard::Pal;
  bool millisecondForm = false;
  TimecodeStamp generated;
  std::array<RgbColour, 4> colours{};  // colour-table entries 0 to 3 of the bitmaps
};

// Every line from the first comment line down to and including "[LIST]", each ended with CR LF.
std::string formatTimecodeHead(const TimecodeHead& head);
// One list line without its line end: base name, the number as five digits, ".bmp", the two time texts and the
// position text of width, height, left and top (each at least three digits).
std::string formatListLine(std::string_view baseName, int32_t number, std::string_view start, std::string_view end,
                           int32_t width, int32_t height, int32_t left, int32_t top);
