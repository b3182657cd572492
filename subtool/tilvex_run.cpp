/*
 * Runs the tool from arguments to exit code: it parses, reports the settings, opens the log, reads
 * the timecode table and writes the subtitle file from it. Failures in the last two steps arrive
 * as exceptions and become a printed line and exit code 1.
 */
#include "subtool/tilvex_run.h"

#include "subtool/subtitle_file_writing.h"
#include "subtool/tilvex_failure.h"
#include "subtool/tilvex_log.h"
#include "subtool/tilvex_settings.h"
#include "subtool/timecode_reading.h"

#include <new>

namespace {

// std::endl flushes, so each line is out before the next step starts.
void printLine(std::ostream& out, const std::string& text) { out << text << std::endl; }

}  // namespace

int runTilvex(std::span<const std::string> arguments, std::ostream& out) {
  const TilvexArguments parsed = parseTilvexArguments(arguments);
  if (parsed.problem != TilvexArgumentProblem::None) {
    printLine(out, tilvexArgumentMessage(parsed.problem));
    for (const std::string& line : tilvexUsageLines()) printLine(out, line);
    return 1;
  }
  const TilvexSettings& settings = parsed.settings;
  for (const std::string& line : tilvexSettingsReport(settings)) printLine(out, line);

  TilvexLog log;
  if (!log.create(std::string(kTilvexLogName))) {
    printLine(out, "Cannot create logfile");
    return 1;
  }
  try {
    const TimecodeTable table = readTimecodeFile(settings, log);
    // Only the reading step logs, so the log is closed before writing begins.
    log.close();
    writeSubtitleFile(settings, table);
  } catch (const TilvexFailure& failure) {
    printLine(out, failure.message);
    return 1;
  } catch (const std::bad_alloc&) {
    printLine(out, "Out of memory");
    return 1;
  }
  return 0;
}
