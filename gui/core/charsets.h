#pragma once
// The character sets the user can choose for subtitle texts. The choice decides how files without a Unicode
// marking are decoded and, for the scripts that cannot be drawn letter by letter with tags, that plain text is
// used.

#include <array>
#include <cstdint>
#include <string_view>

namespace rendsy::core {

struct Charset {
  std::string_view entry;     // the text of the list entry
  int32_t value;              // the character-set number the settings name it by
  std::string_view codePage;  // the system converter's name of the 8-bit code page of its files
  bool forcesPlainText;       // picking it switches "Use Plain text" on
};

inline constexpr int32_t kCharsetCount = 19;
inline constexpr int32_t kDefaultCharsetIndex = 1;

const std::array<Charset, kCharsetCount>& charsets();
// The entry of a list index; the default entry for an index out of range.
const Charset& charsetAt(int32_t index);

}  // namespace rendsy::core
