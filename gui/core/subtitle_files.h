#pragma once
// The subtitle table's rows and the files they come from and go to: SRT and SSA files read (by extension,
// ignoring case), SRT files written (UTF-8 with a byte-order mark, CR LF line ends), and the search for the
// longest text line over several SRT files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rendsy::core {

struct SubtitleRow {
  int32_t number = 0;  // 1, 2, 3 ... in file order
  std::string show;    // hh:mm:ss,mmm
  std::string hide;
  std::string duration;  // hide - show, same form
  std::u16string text;   // lines joined by CR LF, trimmed at both ends
  int32_t lines = 0;     // number of text lines
  friend bool operator==(const SubtitleRow&, const SubtitleRow&) = default;
};

struct SubtitleFile {
  std::vector<SubtitleRow> rows;
  int32_t longestRow = 0;  // number of the row with the longest text line (0 when there are no rows)
  // Set when the file could not be read to its end ("Line N: ..." naming the line that stopped the reading; the
  // rows read before it are kept), or, from readSubtitleFile, when it gave no subtitle at all.
  std::optional<std::string> error;
};

// The row's fields from its show and hide times and text lines.
SubtitleRow makeRow(int32_t number, std::string show, std::string hide, const std::vector<std::u16string>& lines);

// Parses decoded text; the format is given by the caller.
SubtitleFile parseSrt(std::u16string_view text);
SubtitleFile parseSsa(std::u16string_view text);

// Reads a ".srt" or ".ssa" file (extension ignoring case). Files without a Unicode marking that are not UTF-8 are
// decoded with the code page of the charset list's entry `charsetIndex`. A file that gives no subtitle (empty,
// binary, of another kind) has the error "no subtitle found in <path>". Throws GuiError when the file cannot be
// read or its extension is neither.
SubtitleFile readSubtitleFile(const std::string& path, int32_t charsetIndex);

// The SRT text of the rows: numbers from 1 in table order, UTF-8 with a byte-order mark, CR LF line ends.
std::string formatSrt(const std::vector<SubtitleRow>& rows);
// Writes formatSrt's bytes; throws GuiError when the file cannot be written (an old file stays as it was).
void writeSrt(const std::string& path, const std::vector<SubtitleRow>& rows);

struct LongestLine {
  std::string path;      // full path of the file
  int32_t subtitle = 0;  // its number, from 1
  int32_t length = 0;    // characters, italic tags not counted
};
// Over all files, the first longest text line; none when no file has a text line. Files that cannot be read
// are skipped.
std::optional<LongestLine> findLongestLine(const std::vector<std::string>& paths, int32_t charsetIndex);

}  // namespace rendsy::core
