#pragma once
// Text subtitle files as the muxer reads them: SRT and MicroDVD. Reading the bytes as text, cutting them into
// subtitles with their times and lines, and the time text that a subtitle packet carries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A time as it was read, field by field, not normalised.
struct SubtitleTime {
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t milliseconds = 0;
  bool operator==(const SubtitleTime&) const = default;
};

struct TextSubtitle {
  SubtitleTime start;
  SubtitleTime end;
  std::vector<std::u16string> lines;
};

enum class TextSubtitleFormat { Srt, MicroDvd };

// ".srt" or ".sub" (ignoring case) from the last "." of the path; none for anything else.
std::optional<TextSubtitleFormat> textSubtitleFormatOf(std::u16string_view path);

// The bytes of a subtitle file as text: UTF-16 when they begin with a UTF-16 byte-order mark (either order), else
// UTF-8 (a UTF-8 mark is skipped), else Windows-1252. `wasLegacy` tells the caller about the last case, which
// is a guess the user should hear of.
std::u16string decodeSubtitleText(std::span<const uint8_t> bytes, bool* wasLegacy = nullptr);

// Removes every stretch from "<" to the next ">"; a "<" without a ">" after it stays with all that follows, and
// a "<" inside a tag starts a new tag, keeping the text before it.
void stripTags(std::u16string& line);

// Subtitles of an SRT text. Lines are cut at CR and LF (blank lines vanish). Each entry is a number line, a time
// line "h:m:s,ms --> h:m:s,ms" and text lines up to a line holding a number alone, which is the next entry's
// number line. Reading stops at the first malformed entry; the entries before it are kept.
std::vector<TextSubtitle> parseSrt(std::u16string_view text);

// Subtitles of a MicroDVD text: "{start}{end}text" or "{start}{}text" (end frame 0) at 29.97 frames a second,
// the text cut into lines at "|". Reading stops at the first line of neither form.
std::vector<TextSubtitle> parseMicroDvd(std::u16string_view text);

// The time a MicroDVD frame number stands for at 29.97 frames a second.
SubtitleTime microDvdFrameTime(int32_t frame);

// "[hh:mm:ss.mmm-hh:mm:ss.mmm]", or none when a field does not fit its digits (100 hours or more, negative
// values...), since the packet holds exactly 27 characters.
std::optional<std::string> formatSubtitleTimeText(const SubtitleTime& start, const SubtitleTime& end);

// The smallest multiple of n not below value; n = 0 gives value.
uint32_t roundUpToMultiple(uint32_t value, uint32_t n);
