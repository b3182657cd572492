/*
 * Splits an eight-character code into its handler and compression halves and turns the pair into a
 * class number, where the compression picks the group and a handler outside the accepted list
 * raises the number by three.
 */
#include "checker/fourcc_class.h"

#include <cstring>
#include <initializer_list>

namespace vettle {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The four characters at `code` (stopping at a NUL) equal one of the upper-case codes.
bool isOneOf(const char* code, std::initializer_list<const char*> codes) {
  for (const char* candidate : codes) {
    bool same = true;
    // The NUL test comes first, so a short code ends the comparison and nothing behind its end is
    // read.
    for (int i = 0; i < 4 && same; ++i) same = code[i] != '\0' && upper(code[i]) == candidate[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

FourCcClass classifyFourCC(const char* eightCC) {
  char handler[5] = {};
  char compression[5] = {};
  const size_t length = strnlen(eightCC, 8);
  std::memcpy(handler, eightCC, length < 4 ? length : 4);
  if (length > 4) std::memcpy(compression, eightCC + 4, length - 4);

  const bool accepted = isOneOf(handler, {"PEM3", "PEM4", "PEMU", "XVID"});
  int32_t value = 6;
  // "XVID" as compression counts only behind an accepted handler: "xvidXVID" gives 0, while
  // "ABCDXVID" stays 6.
  if (isOneOf(compression, {"PM50", "PM55"}) || (accepted && isOneOf(compression, {"XVID"}))) {
    value = accepted ? 0 : 3;
  } else if (isOneOf(compression, {"PEMU"})) {
    value = accepted ? 1 : 4;
  } else if (isOneOf(compression, {"PEM3", "PEM4"})) {
    value = accepted ? 2 : 5;
  }
  return {value, accepted};
}

}  // namespace vettle
