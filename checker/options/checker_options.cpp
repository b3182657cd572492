/*
 * Holds the checker's option values and the table that ties each option to its place in them. A
 * parse resets the values, lets the shared parser write through the table's pointers, and then
 * insists on an input file.
 */
#include "checker/options/checker_options.h"

#include <cstring>

CheckerOptions checkerOptions = {};

// The usage screen starts at the second row, and searches stop at the OPT_LAST row, so both end
// rows must stay. The last column counts the closing NUL: a profile may have at most 11
// characters.
const OptionRecord checkerOptionRows[] = {
    {"", ' ', "", nullptr, OPT_NONE, 0},
    {"infile", 'i', "input file (.raw, .avi, .m4v)", checkerOptions.infile, OPT_STRING, kCheckerTextWidth},
    {"stats", 's', "stats file (.xls, .txt)", checkerOptions.stats, OPT_STRING, kCheckerTextWidth},
    {"qa", 'q', "filename (.txt)", checkerOptions.qa, OPT_STRING, kCheckerTextWidth},
    {"error", 'e', "errors in bitstream", &checkerOptions.error, OPT_FLAG, 0},
    {"profile", 'p', "support (HH,PT,HT,HD) profile", checkerOptions.profile, OPT_STRING, kCheckerProfileWidth},
    {"vbv", 'v', "force vbv check", &checkerOptions.vbv, OPT_FLAG, 0},
    {"fast", 'f', "fast mode", &checkerOptions.fast, OPT_FLAG, 0},
    {"default", 'd', "defaults filename (.opt)", checkerOptions.optionsFile, OPT_DEFAULT, kCheckerTextWidth},
    {"help", 'h', "print this help screen", nullptr, OPT_HELP, 0},
    {"#", '#', "", nullptr, OPT_LAST, 0},
};

namespace {
constexpr char kCheckerUsage[] =
    " usage:\n  vettle [<options>]\nwhere <options> is any of <-X> or <--LONGNAME>.\n<options> may also be placed in "
    "\"default.opt\" or the file indicated by the\n<-d> argument.\n\n";
}  // namespace

const OptionTable checkerOptionTable = {checkerOptionRows, kCheckerUsage};

// The storage outlives a call and a flag option can only set its value to 1, so without this reset
// a "--fast" would carry over into the next call.
void setCheckerOptionDefaults() {
  checkerOptions.optionsFile[0] = '\0';
  std::strcpy(checkerOptions.profile, "HT");
  checkerOptions.error = 0;
  checkerOptions.vbv = 0;
  checkerOptions.fast = 0;
  checkerOptions.infile[0] = '\0';
  checkerOptions.stats[0] = '\0';
}

int checkInputFileOption(std::FILE* out) {
  if (checkerOptions.infile[0] != '\0') return 0;
  std::fprintf(out, "Input filename not specified.\n");
  return 1;
}

// With the program name alone the parser prints the usage screen and gives 1; "vettle -f" parses,
// then fails at the input-file check.
int parseCheckerOptions(int argc, const char* const* argv, std::FILE* out) {
  setCheckerOptionDefaults();
  if (parseOptions(checkerOptionTable, argc, argv, out) != 0) return 1;
  return checkInputFileOption(out);
}
