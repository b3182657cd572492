/*
 * Keeps the fixed list of selectable character sets and finds a row by its position, so reordering
 * the rows changes which one kDefaultCharsetIndex selects.
 */
#include "gui/core/charsets.h"

namespace rendsy::core {

// A row fewer than kCharsetCount would still compile and leave an empty last entry.
const std::array<Charset, kCharsetCount>& charsets() {
  // The symbol set has no code page of its own: its bytes are the private-use characters U+F000 + byte.
  static const std::array<Charset, kCharsetCount> table{{
      {"ANSI", 0, "CP1252", false},
      {"Default", 1, "CP1252", false},
      {"Standard symbol", 2, "", false},
      {"Macintosh", 77, "MACINTOSH", false},
      {"Japanese shift-jis", 128, "CP932", false},
      {"Korean (Hangeul)", 129, "CP949", true},
      {"Korean (Johab)", 130, "JOHAB", false},
      {"Simplified Chinese", 134, "GBK", true},
      {"Traditional Chinese", 136, "BIG5", true},
      {"Greek", 161, "CP1253", false},
      {"Turkish", 162, "CP1254", false},
      {"Vietnamese", 163, "CP1258", false},
      {"Hebrew", 177, "CP1255", false},
      {"Arabic", 178, "CP1256", false},
      {"Baltic", 186, "CP1257", false},
      {"Cyrillic", 204, "CP1251", false},
      {"Thai", 222, "CP874", false},
      {"Eastern European", 238, "CP1250", false},
      {"OEM", 255, "CP437", false},
  }};
  return table;
}

const Charset& charsetAt(int32_t index) {
  // The index is a list position, not the character-set number: 4 gives the Japanese row, whose
  // value is 128, while 128 itself, like -1, falls back to row 1.
  if (index < 0 || index >= kCharsetCount) index = kDefaultCharsetIndex;
  return charsets()[static_cast<size_t>(index)];
}

}  // namespace rendsy::core
