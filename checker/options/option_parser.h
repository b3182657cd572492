#pragma once
// A table-driven parser for command-line options and options files. Each program (the checker library and the
// muxer) supplies its own table of rows, its own usage text and the storage the rows point to. The parser echoes
// every option it takes, reads options files named by a "default" row (nested), and prints a usage screen built
// from the table. Everything it prints goes to one stream, standard output unless a caller says otherwise.

#include <cstdint>
#include <cstdio>

// Row types. The usage screen prints them by name ("none", "string", "hex", ...).
enum OptionType : int32_t {
  OPT_NONE = 0,
  OPT_STRING = 1,    // text of the row's capacity
  OPT_HEX = 2,       // 16 bytes
  OPT_INT = 3,       // int32_t
  OPT_FLOAT = 4,     // float
  OPT_DOUBLE = 5,    // double
  OPT_CHAR = 6,      // char
  OPT_BOOL = 7,      // int32_t, 1 or 0
  OPT_MSTRING = 8,   // kOptionSlotCount consecutive texts of the row's capacity each
  OPT_FLAG = 9,      // int32_t set to 1; takes no value word
  OPT_HELP = 10,     // prints the usage screen
  OPT_DEFAULT = 11,  // an options-file name of the row's capacity; the file is read at once
  OPT_LAST = 12,     // the terminator row
};

inline constexpr int kOptionSlotCount = 12;       // texts of one mstring row
inline constexpr int kOptionHexBytes = 16;        // storage of a hex row
inline constexpr int kOptionsFileNesting = 8;     // options files deeper than this are refused
inline constexpr int kOptionsFileWords = 64;      // words kept from one options file
inline constexpr int kOptionsFileLineSize = 256;  // a line is read in pieces of at most 255 characters
inline constexpr char kNoShortName = '!';

struct OptionRecord {
  char longName[64];      // the name after "--"
  char shortName;         // the letter after "-"; kNoShortName when there is none
  char description[131];  // help text; '|' splits it into several help lines
  void* value;            // storage that receives the value; null: the word is passed over
  int32_t type;           // an OptionType
  // Bytes of the text storage (string, default) or of one text slot (mstring), terminator included. Values that
  // do not fit are refused rather than cut or written past the storage.
  uint32_t capacity;
};

// One program's table: the rows (a dummy row first, an OPT_LAST row named "#" last) and the usage text printed
// ahead of the option list.
struct OptionTable {
  const OptionRecord* rows;
  const char* usage;
};

// Parses an argument vector (argv[0] is passed over like every word that does not begin with '-') and stores
// the values through the table. 0: parsed; 1: stop (an error was printed, or the usage screen). Values stored
// before a failure stay stored.
int parseOptions(const OptionTable& table, int argc, const char* const* argv, std::FILE* out = stdout);

// The usage text, the column header and one entry per row with its current value.
void printOptionUsage(const OptionTable& table, std::FILE* out = stdout);
