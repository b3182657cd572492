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

// "h:mm:ss,mmm" with one or more hour digits (and "." accepted before the milliseconds) into the table's form.
std::optional<std::string> normalisedSrtTime(std::u16string_view text) {
  const std::string time = trimmed(narrow(text));
  const size_t colon = time.find(':');
  if (colon == std::string::npos || colon == 0 || time.size() != colon + 10) return std::nullopt;
  std::string canonical = time;
  if (canonical[colon + 6] == '.') canonical[colon + 6] = ',';
  if (canonical[colon + 3] != ':' || canonical[colon + 6] != ',') return std::nullopt;
  try {
    return msToSrtTime(srtTimeToMs(canonical));
  } catch (const GuiError&) {
    return std::nullopt;
  }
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
    if (!isInteger(lines[numberLine])) continue;
    const int32_t number = static_cast<int32_t>(file.rows.size()) + 1;
    if (i >= lines.size()) {
      file.error = lineError(numberLine, "subtitle " + std::to_string(number) + " has no time line");
      break;
    }
    const size_t timeLine = i++;
    const std::u16string_view times = lines[timeLine];
    const size_t arrow = times.find(u"-->");
    std::optional<std::string> show, hide;
    if (arrow != std::u16string_view::npos) {
      show = normalisedSrtTime(times.substr(0, arrow));
      hide = normalisedSrtTime(times.substr(arrow + 3));
    }
    if (!show || !hide) {
      // Built by appending: GCC 12 warns falsely (-Wrestrict) on a short literal added to a temporary string.
      std::string message = "'";
      message += narrow(times);
      message += "' is not a valid time line";
      file.error = lineError(timeLine, message);
      break;
    }
    std::vector<std::u16string> textLines;
    for (const std::u16string& line : srtTextLines(lines, i)) {
      noteLongest(file, number, line.size(), longest);
      textLines.push_back(line);
    }
    file.rows.push_back(makeRow(number, *show, *hide, textLines));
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
  return extension == ".srt" ? parseSrt(text) : parseSsa(text);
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
      if (!isInteger(lines[i++])) continue;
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
