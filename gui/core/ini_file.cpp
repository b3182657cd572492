/*
 * Turns profile text into an ordered list of sections and their entries, looks up and changes
 * values in it, and writes it out again. Parsing, lookup and change all compare names through
 * equalIgnoringCase, so a section or key is held once, in the spelling met first. Comment lines
 * and lines that were skipped are not stored, so text() after parse() does not bring them back.
 */
#include "gui/core/ini_file.h"

#include "gui/core/srt_util.h"

#include <algorithm>

namespace rendsy::core {

namespace {

// Folds only A to Z, whatever the locale; other bytes, such as those of accented letters in UTF-8,
// must match exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
  IniFile file;
  // Points into sections_, whose elements may move when one is appended, so it is set anew at each
  // header. It stays null until the first one.
  Section* current = nullptr;
  size_t start = 0;
  // A byte-order mark written by an editor is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a line end. Then start moves one past the text's size, which ends the
    // loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    // Both tests can hold only for two characters or more, so size() - 2 below cannot wrap; "[]"
    // gives an empty name.
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = trimmed(std::string_view(line).substr(1, line.size() - 2));
      current = file.findSection(name);
      // A header that comes again continues the section already there.
      if (!current) {
        file.sections_.push_back({name, {}});
        current = &file.sections_.back();
      }
      continue;
    }
    // The first equals sign divides the line, so "a=b=c" is key "a" with value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !current) continue;
    const std::string key = trimmed(std::string_view(line).substr(0, equals));
    if (key.empty()) continue;
    const std::string value = trimmed(std::string_view(line).substr(equals + 1));
    auto same = [&](const Entry& entry) { return equalIgnoringCase(entry.key, key); };
    auto found = std::find_if(current->entries.begin(), current->entries.end(), same);
    // The first of two equal keys is the one a profile reader finds.
    if (found == current->entries.end()) current->entries.push_back({key, value});
  }
  return file;
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  for (Section& section : sections_)
    if (equalIgnoringCase(section.name, name)) return &section;
  return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  for (const Section& section : sections_)
    if (equalIgnoringCase(section.name, name)) return &section;
  return nullptr;
}

// A key with nothing after its equals sign gives an empty text; nullopt means that the section or
// the key is missing.
std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Section* found = findSection(section);
  if (!found) return std::nullopt;
  for (const Entry& entry : found->entries)
    if (equalIgnoringCase(entry.key, key)) return entry.value;
  return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  Section* found = findSection(section);
  if (!found) {
    sections_.push_back({std::string(section), {}});
    // Taken after the append, which may have moved the sections.
    found = &sections_.back();
  }
  for (Entry& entry : found->entries) {
    if (equalIgnoringCase(entry.key, key)) {
      entry.value = value;
      return;
    }
  }
  found->entries.push_back({std::string(key), std::string(value)});
}

std::string IniFile::text() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    // A blank line stands between sections but not before the first; parse() skips it.
    if (i > 0) out += "\r\n";
    out += "[" + sections_[i].name + "]\r\n";
    for (const Entry& entry : sections_[i].entries) out += entry.key + "=" + entry.value + "\r\n";
  }
  return out;
}

}  // namespace rendsy::core
