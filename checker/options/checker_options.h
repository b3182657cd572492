#pragma once
// The checker library's options: its table for the options parser, the storage the table fills, the defaults
// and the parse of one call's argument vector.

#include "checker/options/option_parser.h"

#include <cstdint>
#include <cstdio>

inline constexpr int kCheckerTextWidth = 256;
inline constexpr int kCheckerProfileWidth = 12;

struct CheckerOptions {
  char infile[kCheckerTextWidth];       // the file under test
  char stats[kCheckerTextWidth];        // accepted and echoed only
  char qa[kCheckerTextWidth];           // accepted and echoed only; not reset between calls
  int32_t error;                        // per-chunk error lines
  char profile[kCheckerProfileWidth];   // requested profile: HH, PT, HT or HD
  int32_t vbv;                          // VBV test for any FourCC class
  int32_t fast;                         // no all-chunks pass
  char optionsFile[kCheckerTextWidth];  // options file named by --default
};

// Library-wide storage, reset at the start of every call.
extern CheckerOptions checkerOptions;
extern const OptionRecord checkerOptionRows[];
extern const OptionTable checkerOptionTable;

// Profile "HT"; error, vbv and fast off; infile and stats empty. The options-file name is cleared too.
void setCheckerOptionDefaults();
// Prints "Input filename not specified." and gives 1 when infile is empty; else 0.
int checkInputFileOption(std::FILE* out = stdout);
// Defaults, the parse over the checker's table, then the input-file check. 0: ready; 1: stop.
int parseCheckerOptions(int argc, const char* const* argv, std::FILE* out = stdout);
