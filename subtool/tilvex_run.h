#pragma once
// One run of the subtitle track tool: arguments, settings report, log, reading the timecode file and writing the
// subtitle file. Everything it prints goes to `out`; the log "tilvez.log" is made in the working folder.

#include <ostream>
#include <span>
#include <string>

// `arguments` excludes the program name. The exit code: 0 when the subtitle file was written, 1 after the message
// of any failure.
int runTilvex(std::span<const std::string> arguments, std::ostream& out);
