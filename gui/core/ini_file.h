#pragma once
// A profile file of sections and "key=value" lines, read and written the way the settings file has always been
// kept: sections and keys compare ignoring case, values are taken as they stand (no escaping, no quoting), keys
// keep their order, and lines may end with CR LF or LF. Lines that are neither a section header nor hold an
// equals sign are skipped; a key before any section belongs to no section and is ignored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rendsy::core {

class IniFile {
 public:
  static IniFile parse(std::string_view text);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Replaces the value of an existing key (keeping its place and spelling) or appends the key to its section,
  // appending the section when it is new.
  void setValue(std::string_view section, std::string_view key, std::string_view value);

  // "[section]" lines followed by "key=value" lines, every line ended with CR LF, sections in their order.
  std::string text() const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* findSection(std::string_view name);
  const Section* findSection(std::string_view name) const;

  std::vector<Section> sections_;
};

}  // namespace rendsy::core
