#pragma once
// The muxer's command-line options: the storage the options parser fills through the muxer's table, the
// defaults, and the check of the option combination.

#include "checker/options/option_parser.h"

#include <cstdint>
#include <cstdio>

inline constexpr int kMuxerTextWidth = 260;

struct MuxerOptions {
  char vidfile[kOptionSlotCount][kMuxerTextWidth];  // only the first is used
  char audfile[kOptionSlotCount][kMuxerTextWidth];
  char subfile[kOptionSlotCount][kMuxerTextWidth];
  char outfile[kMuxerTextWidth];
  char xmlfile[kMuxerTextWidth];
  int32_t filetype;  // non-zero: input names must have an accepted extension
};

// Process-wide, written only while the command line is parsed.
extern MuxerOptions muxerOptions;
extern const OptionRecord muxerOptionRows[];
extern const OptionTable muxerOptionTable;

// filetype 1, every text empty.
void setMuxerOptionDefaults();
// 0 when the combination is valid; otherwise prints why on `out` and gives 1.
int validateMuxerOptions(std::FILE* out = stdout);
// Defaults, the parse over the muxer's table, then the combination check. 0: ready; 1: stop (the parser's or the
// check's text has been printed).
int parseMuxerOptions(int argc, const char* const* argv, std::FILE* out = stdout);
