#include "checker/options/option_parser.h"

#include "platform/file.h"
#include "support/text_convert.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kTypeNames[] = {"none", "string",  "hex",  "int",  "float",   "double", "char",
                                      "bool", "mstring", "flag", "help", "default", "last"};

const char* typeName(int32_t type) { return type >= OPT_NONE && type <= OPT_LAST ? kTypeNames[type] : ""; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a decimal number (as "%d" or "%f" would read it) begins the word: blanks, a sign, then a digit, or for
// floating values a point and a digit. Without one the stored value stays as it was.
bool numberLeads(const char* word, bool allowPoint) {
  while (isBlank(*word)) ++word;
  if (*word == '+' || *word == '-') ++word;
  if (isDigit(*word)) return true;
  return allowPoint && word[0] == '.' && isDigit(word[1]);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "true" in the first four characters, any case, counts as true; everything else as false.
bool wordIsTrue(const char* word) {
  static const char kTrue[] = "true";
  for (int i = 0; i < 4; ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

// Copies a value into text storage of `capacity` bytes; false (nothing copied) when it does not fit.
bool copyText(char* storage, uint32_t capacity, const char* value) {
  const size_t length = std::strlen(value);
  if (capacity == 0 || length >= capacity) return false;
  std::memcpy(storage, value, length + 1);
  return true;
}

// The current value of a row as the usage screen's default column shows it.
std::string defaultColumn(const OptionRecord& row) {
  char cell[64];
  const bool hasLetter = row.shortName != kNoShortName;
  const char* text = nullptr;
  switch (row.type) {
    case OPT_STRING:
      text = row.value ? static_cast<const char*>(row.value) : "";
      break;
    case OPT_DEFAULT:
      if (hasLetter) return "|       ";
      text = row.value ? static_cast<const char*>(row.value) : "";
      break;
    case OPT_MSTRING:
      text = row.value ? static_cast<const char*>(row.value) : "";  // the first slot
      break;
    case OPT_INT:
      if (!row.value) return "|       ";
      std::snprintf(cell, sizeof cell, "|%7d", *static_cast<const int32_t*>(row.value));
      return cell;
    case OPT_FLOAT:
      if (!row.value) return "|       ";
      std::snprintf(cell, sizeof cell, "|%7.2f", static_cast<double>(*static_cast<const float*>(row.value)));
      return cell;
    case OPT_DOUBLE:
      if (!row.value) return "|       ";
      std::snprintf(cell, sizeof cell, "|%7.2f", *static_cast<const double*>(row.value));
      return cell;
    case OPT_HEX: {
      if (!row.value) return "|       ";
      const auto* bytes = static_cast<const unsigned char*>(row.value);
      std::snprintf(cell, sizeof cell, "| %2.2X%2.2X%2.2X", bytes[0], bytes[1], bytes[2]);
      return cell;
    }
    case OPT_BOOL:
      if (!row.value) return "|       ";
      std::snprintf(cell, sizeof cell, "|%7s", *static_cast<const int32_t*>(row.value) ? "true" : "false");
      return cell;
    default:
      return "|       ";
  }
  // "%7s": right-aligned in seven columns, a longer text printed whole.
  std::string shown = *text ? text : "NULL";
  if (shown.size() < 7) shown.insert(0, 7 - shown.size(), ' ');
  return "|" + shown;
}

void printDescription(const char* description, std::FILE* out) {
  if (!std::strchr(description, '|')) {
    std::fprintf(out, "| %-37.37s\n", description);
    return;
  }
  // Each non-empty piece on a line of its own, the later ones indented under the description column.
  const char* prefix = "";
  const char* piece = description;
  while (*piece) {
    const size_t length = std::strcspn(piece, "|");
    if (length > 0) {
      std::fprintf(out, "%s| %-30.30s\n", prefix, std::string(piece, length).c_str());
      prefix = "                                        ";
    }
    piece += length;
    if (*piece == '|') ++piece;
  }
}

class OptionParser {
 public:
  OptionParser(const OptionTable& table, std::FILE* out) : table_(table), out_(out) {}

  int parse(int argc, const char* const* argv, int depth);

 private:
  // What a store function gives when the parse ends there (the reason printed); otherwise the number of words it
  // used: the option and its value, or the option alone.
  static constexpr int kStop = -1;

  const OptionRecord* findLongName(const char* name) const;
  const OptionRecord* findShortName(char letter) const;
  const OptionRecord* rowOf(const char* word) const;
  int store(const OptionRecord& row, const char* word, const char* value, int depth);
  int storeText(const OptionRecord& row, const char* word, const char* value, int depth);
  int storeInt(const OptionRecord& row, const char* value);
  int storeFloat(const OptionRecord& row, const char* value);
  int storeDouble(const OptionRecord& row, const char* value);
  int storeChar(const OptionRecord& row, const char* value);
  int storeBool(const OptionRecord& row, const char* value);
  int storeTextSlot(const OptionRecord& row, const char* word, const char* value);
  int storeFlag(const OptionRecord& row);
  int storeHex(const OptionRecord& row, const char* word, const char* value);
  int readOptionsFile(const std::string& fileName, int depth);
  int refuseLongValue(const char* optionWord, uint32_t maximum) {
    std::fprintf(out_, "Option value too long, parsing >%s<, maximum %u characters.\n", optionWord, maximum);
    return kStop;
  }

  const OptionTable& table_;
  std::FILE* out_;
};

// The first row whose long name begins with `name`; the terminator row counts as none.
const OptionRecord* OptionParser::findLongName(const char* name) const {
  const size_t length = std::strlen(name);
  for (const OptionRecord* row = table_.rows;; ++row) {
    if (std::strncmp(row->longName, name, length) == 0) return row->type == OPT_LAST ? nullptr : row;
    if (row->type == OPT_LAST) return nullptr;
  }
}

const OptionRecord* OptionParser::findShortName(char letter) const {
  for (const OptionRecord* row = table_.rows;; ++row) {
    if (row->shortName != kNoShortName && row->shortName == letter) return row->type == OPT_LAST ? nullptr : row;
    if (row->type == OPT_LAST) return nullptr;
  }
}

// The row an option word names ("--name" by the beginning of a long name, "-x" by its second character alone);
// null, with "Unmatched option" printed, when it names none.
const OptionRecord* OptionParser::rowOf(const char* word) const {
  const OptionRecord* row = nullptr;
  if (word[1] == '-') {
    if (std::strlen(word) >= 3) row = findLongName(word + 2);
  } else {
    row = findShortName(word[1]);
  }
  if (!row) std::fprintf(out_, "Unmatched option [%s]\n\n", word);
  return row;
}

int OptionParser::parse(int argc, const char* const* argv, int depth) {
  if (argc == 1) {
    printOptionUsage(table_, out_);
    return 1;
  }
  int index = 0;
  while (index < argc) {
    const char* word = argv[index];
    if (!word || word[0] != '-') {  // the program name, stray words, blanks and '#' are passed over
      ++index;
      continue;
    }
    const OptionRecord* row = rowOf(word);
    if (!row) return 1;
    if (row->type == OPT_HELP) {
      printOptionUsage(table_, out_);
      return 1;
    }
    if (!row->value) {
      ++index;
      continue;
    }
    if (row->type != OPT_FLAG && index + 1 >= argc) {
      std::fprintf(out_, "Not enough options specified, parsing >%s<.\n", word);
      return 1;
    }
    const char* value = row->type == OPT_FLAG || !argv[index + 1] ? "" : argv[index + 1];
    const int used = store(*row, word, value, depth);
    if (used == kStop) return 1;
    index += used;
  }
  return 0;
}

int OptionParser::store(const OptionRecord& row, const char* word, const char* value, int depth) {
  switch (row.type) {
    case OPT_STRING:
    case OPT_DEFAULT:
      return storeText(row, word, value, depth);
    case OPT_INT:
      return storeInt(row, value);
    case OPT_FLOAT:
      return storeFloat(row, value);
    case OPT_DOUBLE:
      return storeDouble(row, value);
    case OPT_CHAR:
      return storeChar(row, value);
    case OPT_BOOL:
      return storeBool(row, value);
    case OPT_MSTRING:
      return storeTextSlot(row, word, value);
    case OPT_FLAG:
      return storeFlag(row);
    case OPT_HEX:
      return storeHex(row, word, value);
    default:
      std::fprintf(out_, "Unrecognized option >%s<.\n", word);
      printOptionUsage(table_, out_);
      return kStop;
  }
}

int OptionParser::storeText(const OptionRecord& row, const char* word, const char* value, int depth) {
  auto* text = static_cast<char*>(row.value);
  if (!copyText(text, row.capacity, value)) return refuseLongValue(word, row.capacity - 1);
  std::fprintf(out_, " option --%s = >%s<\n", row.longName, text);
  if (row.type == OPT_DEFAULT && *text) {
    // The stored name may be replaced by a nested file's own default option; keep this file's name.
    if (readOptionsFile(text, depth) != 0) return kStop;
  }
  return 2;
}

int OptionParser::storeInt(const OptionRecord& row, const char* value) {
  auto* number = static_cast<int32_t*>(row.value);
  if (numberLeads(value, false)) *number = stringToInt(value);
  std::fprintf(out_, " option --%s = >%d<\n", row.longName, *number);
  return 2;
}

int OptionParser::storeFloat(const OptionRecord& row, const char* value) {
  auto* number = static_cast<float*>(row.value);
  if (numberLeads(value, true)) *number = static_cast<float>(stringToDouble(value));
  std::fprintf(out_, " option --%s = >%s<\n", row.longName, doubleToString(*number).c_str());
  return 2;
}

int OptionParser::storeDouble(const OptionRecord& row, const char* value) {
  auto* number = static_cast<double*>(row.value);
  if (numberLeads(value, true)) *number = stringToDouble(value);
  std::fprintf(out_, " option --%s = >%s<\n", row.longName, doubleToString(*number).c_str());
  return 2;
}

int OptionParser::storeChar(const OptionRecord& row, const char* value) {
  auto* character = static_cast<char*>(row.value);
  if (*value) *character = *value;
  std::fprintf(out_, " option --%s = >%c<\n", row.longName, *character);
  return 2;
}

int OptionParser::storeBool(const OptionRecord& row, const char* value) {
  auto* flag = static_cast<int32_t*>(row.value);
  *flag = wordIsTrue(value) ? 1 : 0;
  std::fprintf(out_, " option --%s = >%s<\n", row.longName, *flag ? "true" : "false");
  return 2;
}

// The next free slot of a repeatable text option.
int OptionParser::storeTextSlot(const OptionRecord& row, const char* word, const char* value) {
  auto* slots = static_cast<char*>(row.value);
  int slot = 0;
  while (slot < kOptionSlotCount && slots[static_cast<size_t>(slot) * row.capacity] != '\0') ++slot;
  if (slot == kOptionSlotCount) {
    std::fprintf(out_, "Too many --%s options specified, maximum %d.\n", row.longName, kOptionSlotCount);
    return kStop;
  }
  char* text = slots + static_cast<size_t>(slot) * row.capacity;
  if (!copyText(text, row.capacity, value)) return refuseLongValue(word, row.capacity - 1);
  std::fprintf(out_, " option --%s[%d] = >%s<\n", row.longName, slot, text);
  return 2;
}

int OptionParser::storeFlag(const OptionRecord& row) {
  *static_cast<int32_t*>(row.value) = 1;
  std::fprintf(out_, " option --%s = >%s<\n", row.longName, "true");
  return 1;
}

int OptionParser::storeHex(const OptionRecord& row, const char* word, const char* value) {
  std::string digits = value;
  if (digits.size() > 2 * kOptionHexBytes) return refuseLongValue(word, 2 * kOptionHexBytes);
  if (digits.size() % 2) digits += '0';
  auto* bytes = static_cast<unsigned char*>(row.value);
  std::memset(bytes, 0, kOptionHexBytes);
  for (size_t pair = 0; pair < digits.size() / 2; ++pair) {
    // As "%2x" reads a pair: as many hex digits as lead it, none giving 0.
    const int high = hexDigitValue(digits[2 * pair]);
    const int low = hexDigitValue(digits[2 * pair + 1]);
    if (high >= 0) bytes[pair] = static_cast<unsigned char>(low >= 0 ? high * 16 + low : high);
  }
  std::fprintf(out_, " option --%s = >0x", row.longName);
  for (int i = 0; i < kOptionHexBytes; ++i) std::fprintf(out_, "%2.2X", bytes[i]);
  std::fprintf(out_, "<\n");
  // The value word comes next; it is passed over unless it looks like an option itself.
  return 1;
}

int OptionParser::readOptionsFile(const std::string& fileName, int depth) {
  // A file that names itself, directly or through others, would otherwise be read without end.
  if (depth >= kOptionsFileNesting) {
    std::fprintf(out_, "Options files nested deeper than %d, not reading >%s<.\n", kOptionsFileNesting,
                 fileName.c_str());
    return 1;
  }
  std::FILE* file = platform::isRegularOrDeviceFile(fileName) ? std::fopen(fileName.c_str(), "r") : nullptr;
  if (!file) {
    std::fprintf(out_, "Done parsing >%s<.\n", "");
    return 0;
  }
  std::fprintf(out_, "Reading options from >%s<\n", fileName.c_str());
  std::vector<std::string> words;
  try {
    char line[kOptionsFileLineSize];
    while (words.size() < static_cast<size_t>(kOptionsFileWords) && std::fgets(line, sizeof line, file)) {
      // Words end at blanks and line ends (a carriage return too, for files written on other systems); tabs
      // belong to the word. Words beyond the 64th are not kept.
      char* rest = nullptr;
      for (char* word = strtok_r(line, " \r\n", &rest); word && words.size() < static_cast<size_t>(kOptionsFileWords);
           word = strtok_r(nullptr, " \r\n", &rest)) {
        words.emplace_back(word);
      }
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    std::fprintf(out_, "Couldn't allocate memory for default options.\n");
    return 1;
  }
  std::fclose(file);
  std::vector<const char*> fileArgv;
  fileArgv.reserve(words.size());
  for (const std::string& word : words) fileArgv.push_back(word.c_str());
  if (parse(static_cast<int>(fileArgv.size()), fileArgv.data(), depth + 1) != 0) return 1;
  std::fprintf(out_, "Done parsing >%s<.\n", fileName.c_str());
  return 0;
}

}  // namespace

int parseOptions(const OptionTable& table, int argc, const char* const* argv, std::FILE* out) {
  OptionParser parser(table, out);
  return parser.parse(argc, argv, 0);
}

void printOptionUsage(const OptionTable& table, std::FILE* out) {
  std::fputs(table.usage, out);
  std::fputs(
      "-X --LONG_NAME            Type   Default Description\n"
      "-- ---------------------- ------ ------- ---------------------\n",
      out);
  for (const OptionRecord* row = table.rows + 1; row->type != OPT_LAST; ++row) {
    if (row->shortName != kNoShortName) {
      std::fprintf(out, "-%c --%-20.20s|%-6.6s", row->shortName, row->longName, typeName(row->type));
    } else {
      std::fprintf(out, "   --%-20.20s|%-6.6s", row->longName, typeName(row->type));
    }
    std::fputs(defaultColumn(*row).c_str(), out);
    printDescription(row->description, out);
  }
}
