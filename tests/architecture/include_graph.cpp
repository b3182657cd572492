/*
 * Checks quoted includes against two tables: one maps a path prefix to a unit, the other lists the
 * units each unit may use directly. A file's text is searched line by line, each included name is
 * turned into a path and then a unit, and that unit is looked up in the set of everything the
 * including unit can reach. The tree walk reads the sources below a root and joins the problems
 * found in them. Paths must be relative to that root and use forward slashes, because units are
 * told apart by prefix alone.
 */
#include "tests/architecture/include_graph.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace archtest {

namespace {

// Units by path prefix; the longest matching prefix wins.
const std::vector<std::pair<std::string, std::string>> kUnitPrefixes = {
    {"include/pemu/", "pemu"},
    {"pemu/", "pemu"},  // as the shared headers are included
    {"platform/text_raster/", "text_raster"},
    {"platform/", "platform"},
    {"support/", "support"},
    {"avi/", "avi"},
    {"project/", "project"},
    {"checker/options/", "option_parser"},
    {"checker/", "checker"},
    {"decoder/", "decoder"},
    {"muxer/subtitles/quib_packet.", "quib"},
    {"muxer/", "muxer"},
    {"joindle/", "joindle"},
    {"subtool/timecode_file.", "subtitle_files"},
    {"subtool/timecode_line_reader.", "subtitle_files"},
    {"subtool/bmp4.", "subtitle_files"},
    {"subtool/", "subtool"},
    {"gui/core/", "gui_core"},
    {"gui/", "gui_forms"},
};

// The units each unit may use directly; what those may use comes with them.
const std::map<std::string, std::vector<std::string>> kAllowed = {
    {"pemu", {}},
    {"platform", {"pemu"}},
    {"text_raster", {"platform"}},
    {"support", {"platform", "pemu"}},
    {"avi", {"platform"}},
    {"project", {"support"}},
    {"option_parser", {"support"}},
    {"decoder", {"platform"}},
    {"checker", {"avi", "decoder", "option_parser"}},
    {"quib", {}},
    {"subtitle_files", {"support"}},
    {"muxer", {"project", "avi", "quib", "option_parser", "text_raster"}},
    {"joindle", {"avi", "pemu"}},
    {"subtool", {"avi", "quib", "subtitle_files"}},
    {"gui_core", {"quib", "subtitle_files", "text_raster"}},
    {"gui_forms", {"gui_core", "avi"}},
};

// Folders whose files are checked.
const std::vector<std::string> kCheckedFolders = {"include", "platform", "support", "avi",     "project", "checker",
                                                  "decoder", "muxer",    "joindle", "subtool", "gui"};

// Follows the direct permissions with a work list and remembers the result for each unit. For
// "muxer" it reaches "project", from there "support", and so "platform" and "pemu", none of which
// but "project" stands in the muxer's own row.
const std::set<std::string>& usableBy(const std::string& unit) {
  static std::map<std::string, std::set<std::string>> closures;
  auto found = closures.find(unit);
  if (found != closures.end()) return found->second;
  std::set<std::string> usable{unit};
  std::vector<std::string> pending{unit};
  while (!pending.empty()) {
    const std::string next = pending.back();
    pending.pop_back();
    const auto allowed = kAllowed.find(next);
    if (allowed == kAllowed.end()) continue;
    for (const std::string& used : allowed->second) {
      // Only a unit that is new to the set is queued, so shared dependencies are expanded once and
      // a cycle in the table would still end.
      if (usable.insert(used).second) pending.push_back(used);
    }
  }
  // Inserting into a std::map does not move its other elements, so references returned earlier
  // stay valid as the cache grows.
  return closures[unit] = std::move(usable);
}

// Keeps the final slash so that a file name can be appended directly: "avi/riff.cpp" gives "avi/".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Tries every prefix, so the order of the table does not matter. "muxer/subtitles/quib_packet.h"
// matches "muxer/" (6 characters) and "muxer/subtitles/quib_packet." (28), and the second decides.
std::string unitOf(const std::string& path) {
  std::string unit;
  size_t longest = 0;
  for (const auto& [prefix, name] : kUnitPrefixes) {
    if (path.starts_with(prefix) && prefix.size() > longest) {
      unit = name;
      longest = prefix.size();
    }
  }
  return unit;
}

std::vector<IncludeProblem> includeProblems(const std::string& file, const std::string& text) {
  std::vector<IncludeProblem> problems;
  const std::string unit = unitOf(file);
  if (unit.empty()) return problems;
  // Angle-bracket includes do not match and are left alone. No preprocessor runs, so an include
  // inside an inactive #if branch is checked too.
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kInclude)) continue;
    const std::string included = match[1];
    // A name without a folder is a header beside the including file.
    const std::string path = included.find('/') == std::string::npos ? folderOf(file) + included : included;
    const std::string target = unitOf(path);
    if (target.empty()) {
      problems.push_back({file, included, "includes a header of no known unit"});
    } else if (!usableBy(unit).count(target)) {
      problems.push_back({file, included, "unit " + unit + " may not use unit " + target});
    }
  }
  return problems;
}

std::vector<IncludeProblem> treeIncludeProblems(const std::filesystem::path& root) {
  std::vector<IncludeProblem> problems;
  for (const std::string& folder : kCheckedFolders) {
    // The directory iterator throws on a folder that does not exist, so such a folder is passed
    // over.
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // generic_string gives forward slashes on every platform, which the prefixes need.
      const std::vector<IncludeProblem> found =
          includeProblems(std::filesystem::relative(entry.path(), root).generic_string(), text);
      problems.insert(problems.end(), found.begin(), found.end());
    }
  }
  return problems;
}

}  // namespace archtest
