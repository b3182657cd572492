/*
 * Decodes the bytes of a subtitle file to UTF-16 and cuts the text into subtitles with a start, an
 * end and lines. The format found from the path tells which parser the decoded text is meant for.
 * Both parsers split the text into lines and read them through LineScanner, a cursor over one
 * line; they stop at the first line that does not fit and keep what they have. Times stay separate
 * fields until they are printed for a packet.
 */
#include "muxer/subtitles/text_subtitles.h"

#include "support/text_convert.h"
#include "support/utf8.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Reads a line the way the C library's formatted input reads it, for the few patterns subtitle files use:
// "%d" skips white space and takes an optional sign and at least one digit, a blank in the pattern skips any
// white space (also none), "%s" takes a word after white space, "%[^\r\n]" takes the rest (at least one unit).
// Trailing text after a pattern is ignored, as it is there.
class LineScanner {
 public:
  explicit LineScanner(std::u16string_view line) : line_(line) {}

  // On failure the value is untouched and a sign without digits is not consumed, though white
  // space before it is.
  bool integer(int32_t& value) {
    skipWhiteSpace();
    size_t i = position_;
    bool negative = false;
    if (i < line_.size() && (line_[i] == u'+' || line_[i] == u'-')) negative = line_[i++] == u'-';
    if (i >= line_.size() || !isDigit(line_[i])) return false;
    int64_t magnitude = 0;
    for (; i < line_.size() && isDigit(line_[i]); ++i) {
      // The cap of 2^32 keeps a long run of digits from overflowing and lies beyond both 32-bit
      // limits, so the clamp below still ends at a limit: 99999999999 stops at 4294967296 and
      // gives 2147483647.
      magnitude = std::min<int64_t>(magnitude * 10 + (line_[i] - u'0'), int64_t{1} << 32);
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(
        std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    position_ = i;
    return true;
  }
  bool literal(std::u16string_view text) {
    // A line that ends too early gives a shorter piece, which differs from the text, so the
    // position moves only on a full match.
    if (line_.substr(position_, text.size()) != text) return false;
    position_ += text.size();
    return true;
  }
  void skipWhiteSpace() {
    while (position_ < line_.size() && isWhiteSpace(line_[position_])) ++position_;
  }
  bool word() {
    skipWhiteSpace();
    const size_t start = position_;
    while (position_ < line_.size() && !isWhiteSpace(line_[position_])) ++position_;
    return position_ > start;
  }
  bool restOfLine(std::u16string& text) {
    const size_t end = line_.find_first_of(u"\r\n", position_);
    const size_t stop = end == std::u16string_view::npos ? line_.size() : end;
    if (stop == position_) return false;
    text.assign(line_.substr(position_, stop - position_));
    position_ = stop;
    return true;
  }

 private:
  static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
  static bool isWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

  std::u16string_view line_;
  size_t position_ = 0;
};

bool readsAsNumber(std::u16string_view line) {
  int32_t number = 0;
  return LineScanner(line).integer(number);
}

// No blank is needed between the two, so "12abc" passes as well as "12 abc".
bool readsAsNumberAndWord(std::u16string_view line) {
  int32_t number = 0;
  LineScanner scanner(line);
  return scanner.integer(number) && scanner.word();
}

// Blanks may stand before a number but not before a separator: "0: 1:02,500" reads, "0 :1:02,500"
// does not. The digits after the comma are a plain number, so ",5" gives 5 milliseconds.
bool readTime(LineScanner& scanner, SubtitleTime& time) {
  return scanner.integer(time.hours) && scanner.literal(u":") && scanner.integer(time.minutes) &&
         scanner.literal(u":") && scanner.integer(time.seconds) && scanner.literal(u",") &&
         scanner.integer(time.milliseconds);
}

bool readSrtTimeLine(std::u16string_view line, TextSubtitle& subtitle) {
  LineScanner scanner(line);
  if (!readTime(scanner, subtitle.start)) return false;
  scanner.skipWhiteSpace();
  if (!scanner.literal(u"-->")) return false;
  return readTime(scanner, subtitle.end);
}

bool readMicroDvdLine(std::u16string_view line, int32_t& startFrame, int32_t& endFrame, std::u16string& text) {
  LineScanner withEnd(line);
  if (withEnd.literal(u"{") && withEnd.integer(startFrame) && withEnd.literal(u"}{") && withEnd.integer(endFrame) &&
      withEnd.literal(u"}") && withEnd.restOfLine(text)) {
    return true;
  }
  // The first try has moved its own cursor, so the open form starts again at the beginning of the
  // line. For "{100}{}Hi" the first try finds no end number, and this one gives start 100, end 0
  // and "Hi".
  LineScanner openEnd(line);
  endFrame = 0;
  return openEnd.literal(u"{") && openEnd.integer(startFrame) && openEnd.literal(u"}{}") && openEnd.restOfLine(text);
}

// The printable half of Windows-1252 that differs from ISO 8859-1; the five unassigned bytes keep their value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string decodeUtf16(std::span<const uint8_t> bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // An odd byte at the end is dropped; surrogate pairs pass through as their two units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint8_t high = bigEndian ? bytes[i] : bytes[i + 1];
    const uint8_t low = bigEndian ? bytes[i + 1] : bytes[i];
    text.push_back(static_cast<char16_t>((high << 8) | low));
  }
  return text;
}

}  // namespace

std::optional<TextSubtitleFormat> textSubtitleFormatOf(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return std::nullopt;
  const std::u16string extension = toLowerWString(path.substr(dot));
  if (extension == u".srt") return TextSubtitleFormat::Srt;
  if (extension == u".sub") return TextSubtitleFormat::MicroDvd;
  return std::nullopt;
}

std::u16string decodeSubtitleText(std::span<const uint8_t> bytes, bool* wasLegacy) {
  if (wasLegacy) *wasLegacy = false;
  // The marks are looked for first because 0xFF and 0xFE cannot occur in valid UTF-8: such a file
  // would otherwise fall through to the single-byte table.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return decodeUtf16(bytes.subspan(2), false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return decodeUtf16(bytes.subspan(2), true);
  if (auto text = decodeUtf8String(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return *std::move(text);
  }
  if (wasLegacy) *wasLegacy = true;
  std::u16string text;
  text.reserve(bytes.size());
  for (const uint8_t byte : bytes) {
    // Only 0x80 to 0x9F go through the table, at index byte - 0x80; a byte such as 0xE9 becomes
    // U+00E9 directly.
    text.push_back(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte));
  }
  return text;
}

void stripTags(std::u16string& line) {
  std::u16string kept;
  kept.reserve(line.size());
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != u'<') {
      kept.push_back(line[i++]);
      continue;
    }
    // Looking for either bracket shows whether this "<" is closed before another opens. In "a < b
    // <i>c</i>" the first one meets "<", so "< b " is kept, and the result is "a < b c".
    const size_t next = line.find_first_of(u"<>", i + 1);
    if (next == std::u16string::npos) {
      kept.append(line, i, std::u16string::npos);
      break;
    }
    if (line[next] == u'<') {
      kept.append(line, i, next - i);
      i = next;
    } else {
      i = next + 1;
    }
  }
  line = std::move(kept);
}

std::vector<TextSubtitle> parseSrt(std::u16string_view text) {
  const std::vector<std::u16string> lines = splitWString(text, u"\r\n");
  std::vector<TextSubtitle> subtitles;
  size_t next = 0;
  // Set when the line that ended the previous subtitle was a number alone: it is this entry's number line.
  bool numberTaken = false;
  while (true) {
    if (!numberTaken) {
      if (next >= lines.size() || !readsAsNumber(lines[next])) break;
      ++next;
    }
    numberTaken = false;
    TextSubtitle subtitle;
    if (next >= lines.size() || !readSrtTimeLine(lines[next], subtitle)) break;
    ++next;
    while (next < lines.size()) {
      const std::u16string& line = lines[next++];
      // A number followed by a word, such as "12 men", is text; "12" alone ends the subtitle. That
      // line is consumed by now, so the flag tells the next round not to look for a number line
      // again.
      if (!readsAsNumberAndWord(line) && readsAsNumber(line)) {
        numberTaken = true;
        break;
      }
      std::u16string stripped = line;
      stripTags(stripped);
      subtitle.lines.push_back(std::move(stripped));
    }
    // Stored before the next entry is examined, so a malformed successor cannot cost this one; a
    // subtitle without text lines is stored too.
    subtitles.push_back(std::move(subtitle));
  }
  return subtitles;
}

SubtitleTime microDvdFrameTime(int32_t frame) {
  // The factor is 1000 / 29.97, the milliseconds of one frame. Frame 100 gives 3336.67 ms, split
  // into 3 seconds and 336 milliseconds; each cast drops the fraction instead of rounding.
  double t = frame * 33.366700033366705;
  SubtitleTime time;
  time.hours = static_cast<int32_t>(t * (1.0 / 3600000.0));
  t -= time.hours * 3600000.0;
  time.minutes = static_cast<int32_t>(t * (1.0 / 60000.0));
  t -= time.minutes * 60000.0;
  time.seconds = static_cast<int32_t>(t * 0.001);
  t -= time.seconds * 1000.0;
  time.milliseconds = static_cast<int32_t>(t);
  return time;
}

std::vector<TextSubtitle> parseMicroDvd(std::u16string_view text) {
  std::vector<TextSubtitle> subtitles;
  for (const std::u16string& line : splitWString(text, u"\r\n")) {
    int32_t startFrame = 0;
    int32_t endFrame = 0;
    std::u16string body;
    if (!readMicroDvdLine(line, startFrame, endFrame, body)) break;
    TextSubtitle subtitle;
    subtitle.start = microDvdFrameTime(startFrame);
    subtitle.end = microDvdFrameTime(endFrame);
    subtitle.lines = splitWString(body, u"|");
    subtitles.push_back(std::move(subtitle));
  }
  return subtitles;
}

std::optional<std::string> formatSubtitleTimeText(const SubtitleTime& start, const SubtitleTime& end) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, "[%.02d:%.02d:%.02d.%.03d-%.02d:%.02d:%.02d.%.03d]",
                                   start.hours, start.minutes, start.seconds, start.milliseconds, end.hours,
                                   end.minutes, end.seconds, end.milliseconds);
  // The precisions set a minimum of digits, so an oversized or negative field can only lengthen
  // the text: 100 hours makes 28 characters. Minutes or seconds from 60 to 99 pass, being two
  // digits.
  if (length != 27) return std::nullopt;
  return std::string(buffer, 27);
}

uint32_t roundUpToMultiple(uint32_t value, uint32_t n) {
  if (n == 0) return value;
  // Value 10 with n = 4 leaves 2, so 2 more are added to reach 12.
  const uint32_t remainder = value % n;
  return remainder == 0 ? value : value + (n - remainder);
}
