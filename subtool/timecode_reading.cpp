/*
 * Turns the timecode file into the entry table by opening it twice, each time with a reader of its
 * own. The first pass only counts, and that count decides how many list lines the second pass
 * demands. The second pass takes the header up to "[LIST]", which leaves its reader at the first
 * list line, and then builds one entry per line. The time form is carried from line to line. A
 * failure leaves by exception, so no partly filled table is returned.
 */
#include "subtool/timecode_reading.h"

#include "subtool/tilvex_failure.h"
#include "subtool/tilvex_paths.h"
#include "subtool/timecode_file.h"
#include "subtool/timecode_line_reader.h"

#include "support/text_convert.h"

#include <cstdio>

namespace {

// Bottom rows the tool moves bitmaps onto: the last usable row of a 480-line stream, and of a PAL frame.
constexpr int32_t kStream480Bottom = 449;
constexpr int32_t kPalRepositionBottom = 535;
constexpr int32_t kMinimumBitmapSide = 2;
// Keeps the fraction at three digits: PAL frame 24 gives 960 and passes, frame 25 gives 1000 and
// is refused.
constexpr int32_t kHighestMilliseconds = 999;

// Pass 1: N = list lines + 1, counted from the line "[LIST]" on; -1 without that line. A file that ends with
// "[LIST]" itself and no line end has no room for a list and gives 0.
int32_t countListLines(const std::string& path) {
  TimecodeLineReader reader(path, kTimecodeLineLimit);
  if (!reader.isOpen()) failTilvexRun("Timecode file not found");
  bool inList = false;
  bool lastTerminated = true;
  int64_t listLines = 0;
  while (auto line = reader.next()) {
    // Blank lines after "[LIST]" count as well, and the second pass then stops at them with
    // (NAME). A line end that closes the file adds no line.
    if (inList) {
      ++listLines;
    } else if (!line->tooLong && line->text == kTimecodeListLine) {
      inList = true;
    }
    lastTerminated = line->terminated;
    // Far more lines than the table takes: the count is already decided.
    if (listLines > kMaxSubtitleEntries) break;
  }
  // The -1 passes the caller's zero and limit tests on purpose of neither; readHeader then stops
  // the run with its own message.
  if (!inList) return -1;
  // "[LIST]" with a line end but nothing after it gives 1 instead, which the caller accepts as an
  // empty table.
  if (listLines == 0 && !lastTerminated) return 0;
  return static_cast<int32_t>(listLines + 1);
}

// Takes a line the first pass has already counted, so none here means the second reading ended
// earlier than the first.
TimecodeLine nextLine(TimecodeLineReader& reader) {
  auto line = reader.next();
  if (!line) failTilvexRun("Cannot parse, (SHORT LINE)");
  if (line->tooLong) failTilvexRun("Cannot parse, (LINE LENGTH)");
  return *line;
}

// Pass 2, header: the TV standard of the last recognised FRAMERATE line before "[LIST]".
TvStandard readHeader(TimecodeLineReader& reader, TilvexLog& log) {
  TvStandard standard = TvStandard::Unset;
  bool listFound = false;
  while (auto line = reader.next()) {
    if (line->tooLong) failTilvexRun("Cannot parse, (LINE LENGTH)");
    if (line->text == kTimecodeListLine) {
      listFound = true;
      break;
    }
    if (!isFramerateLine(line->text)) continue;
    const std::string_view value = framerateValue(line->text);
    const TvStandard named = standardOfFramerateValue(value);
    // An unknown value keeps the standard found so far, and the log line shows that standard's
    // height, or 0 when there is none yet.
    if (named != TvStandard::Unset) standard = named;
    log.line(std::string(value) + " " + intToString(frameHeightOf(standard)));
  }
  // Tested before the list flag, so a file lacking both a standard and "[LIST]" reports
  // (PAL/NTSC).
  if (standard == TvStandard::Unset) failTilvexRun("Cannot parse, (PAL/NTSC)");
  if (!listFound) failTilvexRun("Cannot parse, (LIST)");
  log.line("");
  return standard;
}

// The place of the bitmap's top row after the moves the settings ask for.
int32_t movedTop(int32_t y, int32_t h, TvStandard standard, const TilvexSettings& settings) {
  const bool palMode1 = settings.palMode == 1;
  // Only bitmaps reaching below the 480-line bottom move here. With top 466 and height 80, the new
  // top is 449 + 1 - 80 = 370 and the last row is 449. A height of 450 would give top 0, which
  // this branch refuses.
  if (standard == TvStandard::Pal && !settings.reposition && palMode1) {
    if (y + h > kStream480Bottom) {
      y = kStream480Bottom + 1 - h;
      if (y <= 0) failTilvexRun("Cannot change bitmap position, try PALMODE2");
    }
  } else if (settings.reposition) {
    // In pal mode 1 the stream is 480 lines high also for PAL, so PAL bitmaps take the 480-line bottom too.
    const int32_t bottom = (standard == TvStandard::Pal && !palMode1) ? kPalRepositionBottom : kStream480Bottom;
    // Repositioning ignores the old top: height 80 on a PAL frame outside pal mode 1 gives 535 + 1
    // - 80 = 456. Unlike the branch above, a top of 0 is accepted.
    y = bottom + 1 - h;
    if (y < 0) failTilvexRun("Cannot change bitmap position");
  }
  return y;
}

bool canOpenForReading(const std::string& name) {
  return platform::UniqueFd(platform::openFile(systemPath(name), platform::OpenMode::ReadOnly)).valid();
}

// First the bitmap folder followed by the name, then the timecode file's folder followed by the name.
std::string findBitmap(const std::string& name, const TilvexSettings& settings, TilvexLog& log) {
  // No separator is inserted, so the folder setting must bring its own.
  const std::string first = settings.bitmapFolder + name;
  log.line(first);
  if (canOpenForReading(first)) return first;
  const FolderPart folder = folderPartOf(settings.timecodeFile);
  log.line(intToString(folder.separator));
  const std::string second = folder.folder + name;
  if (canOpenForReading(second)) return second;
  failTilvexRun("Cannot find bitmap files");
}

// Pads with zeros to the three digits a time text needs: 80 becomes "080".
std::string threeDigits(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3d", value);
  return text;
}

// Checks the place as written in the file first, then moves and rounds it, and looks for the
// bitmap only once the times have passed.
SubtitleEntry readListLine(TimecodeLineReader& reader, TvStandard standard, TimeForm& form,
                           const TilvexSettings& settings, TilvexLog& log) {
  const TimecodeLine line = nextLine(reader);
  const auto nameEnd = listLineNameEnd(line.text);
  if (!nameEnd) failTilvexRun("Cannot parse, (NAME)");
  // The form never switches back: after one line with the full stop, later lines are read in
  // millisecond form even without it.
  if (marksMillisecondForm(line.text, *nameEnd)) form = TimeForm::Millisecond;
  log.line("critical......end");
  const auto fields = listLineFields(line.text, *nameEnd, form);
  if (!fields) failTilvexRun("Cannot parse, (SHORT LINE)");
  const ListLineFields& f = *fields;
  log.line(f.startClock + ":" + f.startFraction + " " + f.endClock + ":" + f.endFraction);
  log.line(f.left + " " + f.top + " " + f.width + " " + f.height);

  const int32_t w = listLineNumber(f.width);
  const int32_t h = listLineNumber(f.height);
  int32_t x = listLineNumber(f.left);
  int32_t y = listLineNumber(f.top);
  // The right and bottom limits are exclusive sums, so x + w may equal 720 and y + h may equal the
  // frame height. The fields have three characters, so the sums cannot overflow.
  if (y < 0 || x < 0 || h < kMinimumBitmapSide || w < kMinimumBitmapSide || x + w > kTvFrameWidth ||
      y + h > frameHeightOf(standard)) {
    failTilvexRun("Cannot parse, (POSITION)");
  }
  y = movedTop(y, h, standard, settings);
  // Subtitle pictures start on even columns and rows.
  x -= x % 2;
  // Must follow the move, which can yield an odd top: height 81 gives 450 - 81 = 369, rounded to
  // 368.
  y -= y % 2;

  // listLineNumber would accept blanks, signs and trailing text, so the digits are checked before
  // it converts the fractions.
  if (!isClockText(f.startClock) || !isClockText(f.endClock) || !isDigitText(f.startFraction) ||
      !isDigitText(f.endFraction)) {
    failTilvexRun("Cannot parse, (TIME)");
  }
  // Frame 12 becomes 480 ms for PAL and 396 ms for NTSC; milliseconds pass unchanged.
  const int32_t scale = form == TimeForm::Frame ? frameMillisecondsOf(standard) : 1;
  const int32_t startMs = listLineNumber(f.startFraction) * scale;
  const int32_t endMs = listLineNumber(f.endFraction) * scale;
  if (startMs > kHighestMilliseconds || endMs > kHighestMilliseconds) failTilvexRun("Cannot parse, (FRAMEMS)");
  log.line("    " + intToString(y));

  SubtitleEntry entry;
  entry.bitmapPath = findBitmap(f.bitmapName, settings, log);
  entry.x1 = x;
  entry.y1 = y;
  // Uses the rounded column, so the width is kept: x 159 with width 404 gives 158 to 561.
  entry.x2 = x + w - 1;
  entry.y2 = y + h - 1;
  if (form == TimeForm::Frame) {
    entry.start = f.startClock + "." + threeDigits(startMs);
    entry.end = f.endClock + "." + threeDigits(endMs);
  } else {
    entry.start = f.startClock + "." + f.startFraction;
    entry.end = f.endClock + "." + f.endFraction;
  }
  log.line(entry.bitmapPath);
  log.line(entry.start + "  " + entry.end);
  log.line(intToString(entry.x1) + " " + intToString(entry.y1) + " " + intToString(entry.x2) + " " +
           intToString(entry.y2));
  log.line("---------");
  return entry;
}

}  // namespace

int32_t streamHeightOf(int32_t frameHeight, int32_t palMode) { return palMode == 1 ? 480 : frameHeight; }

TimecodeTable readTimecodeFile(const TilvexSettings& settings, TilvexLog& log) {
  const std::string path = systemPath(settings.timecodeFile);
  TimecodeTable table;
  table.count = countListLines(path);
  if (table.count == 0) failTilvexRun("No timecodes found");
  log.line(intToString(table.count));
  // The count is one above the number of lines, so 4999 lines give 5000 and still pass.
  if (table.count - 1 > kMaxSubtitleEntries) {
    failTilvexRun("Too many timecodes, at most " + intToString(kMaxSubtitleEntries));
  }

  TimecodeLineReader reader(path, kTimecodeLineLimit);
  if (!reader.isOpen()) failTilvexRun("Timecode file not found");
  const TvStandard standard = readHeader(reader, log);
  table.frameHeight = frameHeightOf(standard);
  table.streamHeight = streamHeightOf(table.frameHeight, settings.palMode);

  TimeForm form = TimeForm::Frame;
  // Starts at 1 for the same reason: a count of 4 reads three lines.
  for (int32_t i = 1; i < table.count; ++i)
    table.entries.push_back(readListLine(reader, standard, form, settings, log));
  log.line(intToString(table.streamHeight));
  return table;
}
