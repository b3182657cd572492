#include "gui/core/subtitle_files.h"

#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/srt_util.h"
#include "gui/core/text_decoding.h"

#include <algorithm>

namespace rendsy::core {

namespace {

std::vector<std::u16string_view> splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string narrow(std::u16string_view text) { return utf16ToUtf8(text); }

std::u16string replaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The time at the start of `text`, "h:mm:ss,mmm" with one to six hour digits ("." accepted before the
// milliseconds), in the table's form, and the number of characters it takes.
struct TimeAt {
  std::string time;
  size_t length = 0;
};
std::optional<TimeAt> srtTimeAt(std::u16string_view text) {
  size_t hours = 0;
  while (hours < text.size() && hours <= 6 && isDigit(text[hours])) ++hours;
  if (hours == 0 || hours > 6 || text.size() < hours + 10) return std::nullopt;
  const std::u16string_view rest = text.substr(hours, 10);  // ":mm:ss,mmm"
  const bool fits = rest[0] == u':' && rest[3] == u':' && (rest[6] == u',' || rest[6] == u'.') && isDigit(rest[1]) &&
                    isDigit(rest[2]) && isDigit(rest[4]) && isDigit(rest[5]) && isDigit(rest[7]) && isDigit(rest[8]) &&
                    isDigit(rest[9]);
  if (!fits) return std::nullopt;
  std::string canonical = narrow(text.substr(0, hours + 10));
  canonical[hours + 6] = ',';
  return TimeAt{msToSrtTime(srtTimeToMs(canonical)), hours + 10};
}

// Show is the time before the arrow, Hide the time right after it (one space between in the usual form, so
// characters 1-12 and 18-29). Whatever follows Hide, such as the position fields other programs add, is ignored.
std::optional<std::pair<std::string, std::string>> srtTimes(std::u16string_view line) {
  const size_t arrow = line.find(u"-->");
  if (arrow == std::u16string_view::npos) return std::nullopt;
  const std::u16string before = trimmed(line.substr(0, arrow));
  const std::optional<TimeAt> show = srtTimeAt(before);
  if (!show || show->length != before.size()) return std::nullopt;
  std::u16string_view after = line.substr(arrow + 3);
  while (!after.empty() && (after.front() == u' ' || after.front() == u'\t')) after.remove_prefix(1);
  const std::optional<TimeAt> hide = srtTimeAt(after);
  if (!hide) return std::nullopt;
  return std::pair{show->time, hide->time};
}

// A number line: an integer of any length (the file's numbers are not kept), spaces around it, and possibly a
// byte-order mark in front, which a file made by joining two files carries on a later number line.
bool isNumberLine(std::u16string_view line) {
  if (!line.empty() && line.front() == u'\uFEFF') line.remove_prefix(1);
  const std::u16string number = trimmed(line);
  size_t i = number.empty() || (number[0] != u'+' && number[0] != u'-') ? 0 : 1;
  if (i == number.size()) return false;
  for (; i < number.size(); ++i)
    if (!isDigit(number[i])) return false;
  return true;
}

// An SSA time "h:mm:ss.cc" (hundredths) into the table's form.
std::optional<std::string> ssaTimeToSrt(std::u16string_view text) {
  const std::string time = trimmed(narrow(text));
  const size_t colon = time.find(':');
  const size_t dot = time.find('.');
  if (colon == std::string::npos || colon == 0 || dot == std::string::npos || dot != colon + 6 ||
      time.size() < dot + 2 || time.size() > dot + 3)
    return std::nullopt;
  std::string hundredths = time.substr(dot + 1);
  hundredths.resize(3, '0');  // "23" is 230 ms, "2" is 200 ms
  try {
    return msToSrtTime(srtTimeToMs(time.substr(0, dot) + "," + hundredths));
  } catch (const GuiError&) {
    return std::nullopt;
  }
}

void noteLongest(SubtitleFile& file, int32_t number, size_t length, size_t& longest) {
  if (length > longest) {
    longest = length;
    file.longestRow = number;
  }
}

// A line of the file as a message quotes it: its start, with control characters made visible, so that a binary
// file's "line" of a megabyte never floods a message box.
std::string quotedLine(std::u16string_view line) {
  constexpr size_t kQuotedLength = 60;
  std::u16string shown(line.substr(0, kQuotedLength));
  if (!shown.empty() && shown.back() >= 0xD800 && shown.back() <= 0xDBFF) shown.pop_back();
  for (char16_t& c : shown)
    if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c < 0xA0)) c = u'\uFFFD';
  std::string quoted = "'";
  quoted += narrow(shown);
  if (line.size() > kQuotedLength) quoted += "...";
  quoted += "'";
  return quoted;
}

std::string lineError(size_t index, const std::string& what) {
  return "Line " + std::to_string(index + 1) + ": " + what;
}

// The text lines of one SRT subtitle: from `i` up to the first blank line or the end.
std::vector<std::u16string> srtTextLines(const std::vector<std::u16string_view>& lines, size_t& i) {
  std::vector<std::u16string> text;
  while (i < lines.size() && !isBlank(lines[i])) text.emplace_back(lines[i++]);
  return text;
}

}  // namespace

SubtitleRow makeRow(int32_t number, std::string show, std::string hide, const std::vector<std::u16string>& lines) {
  SubtitleRow row;
  row.number = number;
  row.duration = msToSrtTime(srtTimeToMs(hide) - srtTimeToMs(show));
  row.show = std::move(show);
  row.hide = std::move(hide);
  std::u16string joined;
  for (const std::u16string& line : lines) joined += line + u"\r\n";
  row.text = trimmed(joined);
  row.lines = static_cast<int32_t>(lines.size());
  return row;
}

SubtitleFile parseSrt(std::u16string_view text) {
  SubtitleFile file;
  const std::vector<std::u16string_view> lines = splitLines(text);
  size_t longest = 0;
  size_t i = 0;
  while (i < lines.size()) {
    const size_t numberLine = i++;
    const int32_t number = static_cast<int32_t>(file.rows.size()) + 1;
    if (!isNumberLine(lines[numberLine])) {
      // Anything else between subtitles is passed over, but a time line there is a subtitle without its number.
      if (srtTimes(lines[numberLine])) {
        file.error = lineError(numberLine, "subtitle " + std::to_string(number) + " has no number line");
        break;
      }
      continue;
    }
    if (i >= lines.size()) {
      file.error = lineError(numberLine, "subtitle " + std::to_string(number) + " has no time line");
      break;
    }
    const size_t timeLine = i++;
    const std::optional<std::pair<std::string, std::string>> times = srtTimes(lines[timeLine]);
    if (!times) {
      std::string message = quotedLine(lines[timeLine]);
      message += " is not a valid time line";
      file.error = lineError(timeLine, message);
      break;
    }
    std::vector<std::u16string> textLines;
    for (const std::u16string& line : srtTextLines(lines, i)) {
      noteLongest(file, number, line.size(), longest);
      textLines.push_back(line);
    }
    file.rows.push_back(makeRow(number, times->first, times->second, textLines));
  }
  return file;
}

SubtitleFile parseSsa(std::u16string_view text) {
  SubtitleFile file;
  constexpr std::u16string_view kDialogue = u"Dialogue: ";
  size_t longest = 0;
  const std::vector<std::u16string_view> lines = splitLines(text);
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::u16string line = trimmed(lines[index]);
    if (line.compare(0, kDialogue.size(), kDialogue) != 0) continue;
    const int32_t number = static_cast<int32_t>(file.rows.size()) + 1;
    const std::u16string_view fields = std::u16string_view(line).substr(kDialogue.size());
    // The text is everything after the ninth comma, commas in it included.
    size_t textStart = 0;
    int commas = 0;
    for (; textStart < fields.size() && commas < 9; ++textStart)
      if (fields[textStart] == u',') ++commas;
    const std::optional<std::string> show = ssaTimeToSrt(extractField(2, fields, u","));
    const std::optional<std::string> hide = ssaTimeToSrt(extractField(3, fields, u","));
    if (commas < 9 || !show || !hide) {
      file.error = lineError(index, "not a valid dialogue line");
      break;
    }
    std::u16string dialogue(fields.substr(textStart));
    dialogue = replaceAll(replaceAll(std::move(dialogue), u"{\\i1}", u"{i}"), u"{\\i}", u"{/i}");
    // "\N" breaks a line; "\n" is taken the same way, so the line count and the lines agree.
    dialogue = replaceAll(std::move(dialogue), u"\\n", u"\\N");
    std::vector<std::u16string> textLines;
    size_t start = 0;
    for (size_t at = dialogue.find(u"\\N");; at = dialogue.find(u"\\N", start)) {
      textLines.push_back(dialogue.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
      if (at == std::u16string::npos) break;
      start = at + 2;
    }
    for (const std::u16string& textLine : textLines) noteLongest(file, number, textLine.size(), longest);
    SubtitleRow row = makeRow(number, *show, *hide, textLines);
    file.rows.push_back(std::move(row));
  }
  return file;
}

SubtitleFile readSubtitleFile(const std::string& path, int32_t charsetIndex) {
  std::string extension = extensionOf(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (extension != ".srt" && extension != ".ssa")
    throw GuiError("\"" + fileNameOf(path) + "\" is neither an SRT (.srt) nor an SSA (.ssa) subtitle file");
  const std::u16string text = decodeSubtitleText(readWholeFile(path), charsetIndex);
  SubtitleFile file = extension == ".srt" ? parseSrt(text) : parseSsa(text);
  if (file.rows.empty() && !file.error) file.error = "no subtitle found in " + path;
  return file;
}

std::string formatSrt(const std::vector<SubtitleRow>& rows) {
  std::string out = "\xEF\xBB\xBF";
  int32_t number = 1;
  for (const SubtitleRow& row : rows) {
    out += std::to_string(number++) + "\r\n";
    out += row.show + " --> " + row.hide + "\r\n";
    out += utf16ToUtf8(row.text) + "\r\n\r\n";
  }
  return out;
}

void writeSrt(const std::string& path, const std::vector<SubtitleRow>& rows) {
  writeFileReplacing(path, formatSrt(rows));
}

std::optional<LongestLine> findLongestLine(const std::vector<std::string>& paths, int32_t charsetIndex) {
  std::optional<LongestLine> best;
  for (const std::string& path : paths) {
    std::u16string text;
    try {
      text = decodeSubtitleText(readWholeFile(path), charsetIndex);
    } catch (const GuiError&) {
      continue;
    }
    const std::vector<std::u16string_view> lines = splitLines(text);
    int32_t number = 0;
    for (size_t i = 0; i < lines.size();) {
      if (!isNumberLine(lines[i++])) continue;
      ++number;
      if (i < lines.size()) ++i;  // the time line
      for (std::u16string line : srtTextLines(lines, i)) {
        for (std::u16string_view tag : {u"<i>", u"</i>", u"{i}", u"{/i}"}) {
          const size_t at = line.find(tag);
          if (at != std::u16string::npos) line.erase(at, tag.size());
        }
        const auto length = static_cast<int32_t>(line.size());
        if (!best || length > best->length) best = LongestLine{path, number, length};
      }
    }
  }
  return best;
}

}  // namespace rendsy::core
