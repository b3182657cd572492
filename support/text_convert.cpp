/*
 * Turns numbers into text and back, and splits, searches and rewrites wide text. The narrow
 * functions do the number work; the wide ones convert with toWide or toNarrow and call them, so a
 * change to parsing or formatting shows in both. The parsers skip leading space, read the longest
 * number they recognise and ignore what follows it. The only shared state is the "C" locale
 * object, made on first use.
 */
#include "text_convert.h"

#include <locale.h>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

std::u16string toWide(std::string_view narrow) {
  std::u16string wide(narrow.size(), u'\0');
  // Without the unsigned cast a byte such as 0xE9 would be sign-extended to 0xFFE9 where char is
  // signed.
  for (size_t i = 0; i < narrow.size(); ++i) wide[i] = static_cast<unsigned char>(narrow[i]);
  return wide;
}

std::string toNarrow(std::u16string_view wide) {
  std::string narrow(wide.size(), '\0');
  for (size_t i = 0; i < wide.size(); ++i) narrow[i] = static_cast<char>(wide[i] & 0xFF);
  return narrow;
}

std::string intToString(int32_t value) {
  // The longest result, "-2147483648", has 11 characters, so the conversion cannot run out of
  // room.
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string longToString(int32_t value) { return intToString(value); }

std::string doubleToString(double value) {
  // The largest double in fixed notation has 309 integer digits.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

namespace {

// White space as isspace() in the "C" locale.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  return i;
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

int32_t stringToInt(std::string_view text) {
  size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate as a negative number so that INT32_MIN is reachable; saturate on overflow.
  int64_t value = 0;
  constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping after each digit keeps the next step below 21474836490, so no number of digits can
    // overflow the 64-bit value.
    if (value > limit) value = limit;
  }
  // The cap 2147483648 negates to exactly INT32_MIN; without a minus sign it becomes 2147483647.
  if (negative) return static_cast<int32_t>(-value);
  return value >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

int32_t stringToLong(std::string_view text) { return stringToInt(text); }

double stringToDouble(std::string_view text) {
  size_t start = skipSpace(text);
  size_t i = start;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." are numbers while "." is not.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // An exponent counts only when a digit follows: "2e+" is read as 2.
    if (e < text.size() && isDigit(text[e])) {
      while (e < text.size() && isDigit(text[e])) ++e;
      i = e;
    }
  }
  // The copy gives strtod_l its terminator and holds only the characters accepted above, so "0x10"
  // reads as 0, not as hexadecimal.
  const std::string number(text.substr(start, i - start));
  double value = strtod_l(number.c_str(), nullptr, cLocale());
  if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
  return value;
}

std::u16string intToWString(int32_t value) { return toWide(intToString(value)); }
std::u16string longToWString(int32_t value) { return toWide(longToString(value)); }
std::u16string doubleToWString(double value) { return toWide(doubleToString(value)); }
int32_t wstringToInt(std::u16string_view text) { return stringToInt(toNarrow(text)); }
int32_t wstringToLong(std::u16string_view text) { return stringToLong(toNarrow(text)); }
double wstringToDouble(std::u16string_view text) { return stringToDouble(toNarrow(text)); }

std::vector<std::u16string> splitWString(std::u16string_view text, std::u16string_view delimiters) {
  std::vector<std::u16string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiters.find(text[i]) != std::u16string_view::npos) ++i;
    size_t end = i;
    while (end < text.size() && delimiters.find(text[end]) == std::u16string_view::npos) ++end;
    // Delimiters at the end of the text leave an empty range here: "a;;b;" split at ";" gives "a"
    // and "b".
    if (end > i) tokens.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

uint32_t findWString(std::u16string_view text, std::u16string_view pattern) {
  if (text.empty() || pattern.empty()) return kNoPosition;
  size_t position = text.find(pattern);
  if (position == std::u16string_view::npos || position >= kNoPosition) return kNoPosition;
  return static_cast<uint32_t>(position);
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  // An empty pattern would match at every position without moving `i` forward, and the loop would
  // never end.
  if (from.empty()) return std::u16string(text);
  std::u16string result;
  result.reserve(text.size());
  size_t i = 0;
  // The search resumes behind the match in the source text: "aaa" with "aa" replaced by "b" gives
  // "ba".
  for (size_t found; (found = text.find(from, i)) != std::u16string_view::npos; i = found + from.size()) {
    result.append(text.substr(i, found - i));
    result.append(to);
  }
  result.append(text.substr(i));
  return result;
}

std::u16string toLowerWString(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& unit : lowered)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
  return lowered;
}
