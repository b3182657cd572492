/*
 * Turns the command line into one process-wide options struct. The option rows point straight into
 * that struct, so the general parser stores values there without knowing the muxer. Parsing resets
 * the defaults first, then runs the parser, then checks the combination; a later reset would wipe
 * what was parsed.
 */
#include "muxer/cli/muxer_options.h"

#include <cstring>

MuxerOptions muxerOptions = {};

// The width in a text row is that of one text, also for the rows with several slots, and must
// match the array it points to. No row count goes with the table.
const OptionRecord muxerOptionRows[] = {
    {"", ' ', "", nullptr, OPT_NONE, 0},
    {"vidfile", 'v', "video filename (.avi,.pemu)", muxerOptions.vidfile, OPT_MSTRING, kMuxerTextWidth},
    {"audfile", 'a', "audio filename (.avi,.mp3,.mp2,.ac3,.pemu)", muxerOptions.audfile, OPT_MSTRING, kMuxerTextWidth},
    {"subfile", 's', "subtitle filename (.avi,.srt,.pemu,.quib)", muxerOptions.subfile, OPT_MSTRING, kMuxerTextWidth},
    {"outfile", 'o', "output filename (.pemu)", muxerOptions.outfile, OPT_STRING, kMuxerTextWidth},
    {"xmlfile", 'x', "Halvor XML configuration filename (.xml)", muxerOptions.xmlfile, OPT_STRING, kMuxerTextWidth},
    {"filetype", 'f', "Only allow input files with valid file extensions", &muxerOptions.filetype, OPT_INT, 0},
    {"help", 'h', "", nullptr, OPT_HELP, 0},
    {"#", '#', "", nullptr, OPT_LAST, 0},
};

namespace {
constexpr char kMuxerUsage[] = " usage:\n  Vorn [<options>]\nwhere <options> is any of <-X> or <--LONG_NAME>.\n";
}  // namespace

const OptionTable muxerOptionTable = {muxerOptionRows, kMuxerUsage};

void setMuxerOptionDefaults() {
  // Clearing the first character is enough, since the validation and the main program test for an
  // empty text by that character alone.
  muxerOptions.filetype = 1;
  muxerOptions.outfile[0] = '\0';
  muxerOptions.xmlfile[0] = '\0';
  for (int slot = 0; slot < kOptionSlotCount; ++slot) {
    muxerOptions.vidfile[slot][0] = '\0';
    muxerOptions.audfile[slot][0] = '\0';
    muxerOptions.subfile[slot][0] = '\0';
  }
}

int validateMuxerOptions(std::FILE* out) {
  const bool video = muxerOptions.vidfile[0][0] != '\0';
  const bool audio = muxerOptions.audfile[0][0] != '\0';
  const bool subtitle = muxerOptions.subfile[0][0] != '\0';
  const bool project = muxerOptions.xmlfile[0] != '\0';
  const bool output = muxerOptions.outfile[0] != '\0';
  if (project && (video || audio || subtitle)) {
    std::fprintf(out, "Options Error: Cannot specify both XML configuration file and discreet input files.\n");
    return 1;
  }
  // An output with a video or a project file passes; an output with only audio or subtitle inputs
  // does not.
  if (output && (video || project)) return 0;
  std::fprintf(out,
               "Options Error: Must specify at least output video filename and input video filename to run batch "
               "mode.\n");
  return 1;
}

int parseMuxerOptions(int argc, const char* const* argv, std::FILE* out) {
  setMuxerOptionDefaults();
  const int result = parseOptions(muxerOptionTable, argc, argv, out);
  if (result == 1) return result;
  return validateMuxerOptions(out);
}
