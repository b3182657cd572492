#pragma once
// Small conversions the GUI uses everywhere: SRT time texts and milliseconds, the frame number of a time, text
// tests and field extraction, and the rounding of the layout arithmetic. None of them keeps state.

#include <cstdint>
#include <string>
#include <string_view>

namespace rendsy::core {

// True when the whole text (surrounding spaces allowed) is a decimal integer with an optional sign.
bool isInteger(std::string_view text);
bool isInteger(std::u16string_view text);
// True when nothing but spaces and control characters is left after trimming both ends.
bool isBlank(std::u16string_view text);
// The text without spaces and control characters at either end.
std::u16string trimmed(std::u16string_view text);
std::string trimmed(std::string_view text);

// "hh:mm:ss,mmm" (two or more hour digits) into milliseconds; GuiError when a field holds no digits or the
// text is too short to hold the fields.
int64_t srtTimeToMs(std::string_view time);
// "%.2d:%.2d:%.2d,%.3d"; hours of 100 or more print in full, a negative time gets a leading minus.
std::string msToSrtTime(int64_t ms);
// The frame number within the second of `milliseconds` (a decimal text) at `frameRate`: milliseconds divided by
// the frame length, cut toward zero, printed with at least two digits. GuiError when the text is no number.
std::string msToFrameText(std::string_view milliseconds, double frameRate);

// Occurrences of `part` in `text`, each search starting behind the previous occurrence.
int countOccurrences(std::u16string_view part, std::u16string_view text);
// Field n (from 1) of the text, every delimiter character ending a field; empty when there are fewer fields.
std::u16string extractField(int n, std::u16string_view text, std::u16string_view delimiters);

// Nearest integer, a half to the even neighbour (2.5 gives 2, 3.5 gives 4).
int32_t roundHalfEven(double value);

}  // namespace rendsy::core
