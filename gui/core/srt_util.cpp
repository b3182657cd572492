/*
 * Converts SRT time texts to milliseconds and back, and supplies the trimming, integer test, field
 * extraction and rounding that go with them. The char and char16_t overloads share templates in
 * the unnamed namespace, so both kinds of text are judged by the same rules. Trimming comes first
 * and the digit tests work on what is left. The conversions that need a number raise GuiError
 * quoting the whole input, while the tests, counting and extraction answer with false, zero or an
 * empty text.
 */
#include "gui/core/srt_util.h"

#include "gui/core/gui_error.h"

#include <cmath>
#include <cstdio>

namespace rendsy::core {

namespace {

template <typename Char>
bool isSpaceOrControl(Char c) {
  // Where char is signed, the cast turns a UTF-8 byte of 0x80 or more into a very large value;
  // compared as a negative number it would count as a space.
  return static_cast<uint32_t>(c) <= 0x20 || static_cast<uint32_t>(c) == 0x7F;
}

// The result points into the caller's characters and must not outlive them. The second loop stops
// at `first`, so a text of spaces alone gives an empty view.
template <typename Char>
std::basic_string_view<Char> trimView(std::basic_string_view<Char> text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isSpaceOrControl(text[first])) ++first;
  while (last > first && isSpaceOrControl(text[last - 1])) --last;
  return text.substr(first, last - first);
}

template <typename Char>
bool isIntegerText(std::basic_string_view<Char> text) {
  text = trimView(text);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Catches blank text and a lone sign.
  if (i == text.size()) return false;
  // Beyond nine digits the value no longer fits the 32-bit integers the numbers are kept in.
  if (text.size() - i > 9) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Takes digits only, no sign or space; `whole` serves just the message. The caller keeps the
// fields to six digits or fewer, so the sum cannot overflow.
int64_t digitsValue(std::string_view text, std::string_view whole) {
  if (text.empty()) throw GuiError("'" + std::string(whole) + "' is not a valid time");
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw GuiError("'" + std::string(whole) + "' is not a valid time");
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool isInteger(std::string_view text) { return isIntegerText(text); }
bool isInteger(std::u16string_view text) { return isIntegerText(text); }

bool isBlank(std::u16string_view text) { return trimView(text).empty(); }

std::u16string trimmed(std::u16string_view text) { return std::u16string(trimView(text)); }
std::string trimmed(std::string_view text) { return std::string(trimView(text)); }

int64_t srtTimeToMs(std::string_view time) {
  // Hours take every digit before the first colon, so 100 hours and more read back as they are printed.
  const size_t colon = time.find(':');
  // The ten characters are ":mm:ss,mmm". An empty hour field passes here and is refused by
  // digitsValue.
  if (colon == std::string_view::npos || colon > 6 || time.size() < colon + 10)
    throw GuiError("'" + std::string(time) + "' is not a valid time");
  const std::string_view rest = time.substr(colon);  // ":mm:ss,mmm"
  const int64_t hours = digitsValue(time.substr(0, colon), time);
  const int64_t minutes = digitsValue(rest.substr(1, 2), time);
  const int64_t seconds = digitsValue(rest.substr(4, 2), time);
  const int64_t millis = digitsValue(rest.substr(7, 3), time);
  // "01:02:03,004" gives 3,600,000 + 120,000 + 3,000 + 4 = 3,723,004.
  return hours * 3'600'000 + minutes * 60'000 + seconds * 1'000 + millis;
}

std::string msToSrtTime(int64_t ms) {
  const bool negative = ms < 0;
  // With the sign taken off, no remainder below is negative: -1500 prints as "-00:00:01,500".
  if (negative) ms = -ms;
  char text[48];
  std::snprintf(text, sizeof text, "%s%.2lld:%.2lld:%.2lld,%.3lld", negative ? "-" : "",
                static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms % 3'600'000 / 60'000),
                static_cast<long long>(ms % 60'000 / 1'000), static_cast<long long>(ms % 1'000));
  return text;
}

std::string msToFrameText(std::string_view milliseconds, double frameRate) {
  if (!isInteger(milliseconds)) throw GuiError("'" + std::string(milliseconds) + "' is not a valid integer value");
  // The integer test allows nine digits at most, so stoll cannot run out of range.
  const long long ms = std::stoll(std::string(trimView(milliseconds)));
  // 500 ms at 25 frames is 500 / 40 = 12.5, which gives frame 12.
  const long long frame = static_cast<long long>(static_cast<double>(ms) / (1000.0 / frameRate));
  char text[32];
  std::snprintf(text, sizeof text, "%.2lld", frame);
  return text;
}

int countOccurrences(std::u16string_view part, std::u16string_view text) {
  // An empty part would be found at the same place again and again, and the loop would not end.
  if (part.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::u16string extractField(int n, std::u16string_view text, std::u16string_view delimiters) {
  int field = 1;
  std::u16string result;
  for (char16_t c : text) {
    if (delimiters.find(c) != std::u16string_view::npos) {
      if (field == n) return result;
      ++field;
    } else if (field == n) {
      result.push_back(c);
    }
  }
  // The last field has no delimiter behind it, so it is returned here. Two delimiters in a row
  // enclose an empty field, and an n below 1 matches none.
  return field == n ? result : std::u16string();
}

int32_t roundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is to nearest with ties to even unless someone changed it;
  // remainder-based rounding does not depend on that.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  double result = floor;
  // fmod keeps the sign of `floor`, hence the test against zero: -2.5 has floor -3 and remainder
  // -1, so it goes up to -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return static_cast<int32_t>(result);
}

}  // namespace rendsy::core
