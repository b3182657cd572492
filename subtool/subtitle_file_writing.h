#pragma once
// The subtitle track tool's output: an AVI file with one bitmap subtitle stream holding one Quib packet per entry
// of the table, in the table's order. The file is written under a temporary name in the output's folder and
// takes its own name only once it is complete, so a failed run never leaves a file that looks finished.

#include "subtool/tilvex_settings.h"
#include "subtool/timecode_reading.h"

// Throws TilvexFailure with the run's message on the first fault; nothing is left under either name then.
void writeSubtitleFile(const TilvexSettings& settings, const TimecodeTable& table);
