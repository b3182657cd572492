#pragma once
// Conversions between narrow (8-bit) text, wide (UTF-16) text and numbers, and small wide-text utilities.
// Numbers are read and written as the C library does in its "C" locale, whatever the process locale is;
// integer parsing saturates at the 32-bit limits instead of overflowing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What findWString answers when there is no occurrence.
inline constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

// Each byte becomes the unit of the same value (the bytes are read as ISO 8859-1).
std::u16string toWide(std::string_view narrow);
// Each unit keeps its low eight bits.
std::string toNarrow(std::u16string_view wide);

std::string intToString(int32_t value);
std::string longToString(int32_t value);
// Fixed notation with six decimals ("%f").
std::string doubleToString(double value);

// Leading white space, an optional sign, then decimal digits as far as they go; 0 when no digit leads.
int32_t stringToInt(std::string_view text);
int32_t stringToLong(std::string_view text);
// Leading white space, an optional sign, digits with an optional point and an optional exponent; 0.0 when no
// number leads. "inf" and "nan" are not numbers; values beyond the double range saturate at its largest value.
double stringToDouble(std::string_view text);

std::u16string intToWString(int32_t value);
std::u16string longToWString(int32_t value);
std::u16string doubleToWString(double value);
int32_t wstringToInt(std::u16string_view text);
int32_t wstringToLong(std::u16string_view text);
double wstringToDouble(std::u16string_view text);

// Tokens of `text` separated by runs of any unit of `delimiters`; no token is empty.
std::vector<std::u16string> splitWString(std::u16string_view text, std::u16string_view delimiters);
// Index of the first occurrence, or kNoPosition when there is none or either text is empty.
uint32_t findWString(std::u16string_view text, std::u16string_view pattern);
// Every occurrence of `from` replaced by `to`; the search goes on after each inserted text, so a `to` that
// contains `from` is replaced once and never loops.
std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);
// Lowers the 26 ASCII capitals only.
std::u16string toLowerWString(std::u16string_view text);
