#pragma once
// The allowed include graph of the product's sources, written once: which unit each source file belongs to, and
// which units a unit may include headers of. A unit may use its own headers and those of every unit it may use,
// directly or through another. tools/, tests/, bench/ and fuzz/ link across freely and are not checked.

#include <filesystem>
#include <string>
#include <vector>

namespace archtest {

struct IncludeProblem {
  std::string file;      // relative to the source root
  std::string included;  // as written
  std::string message;
};

// The unit of a source file or header path relative to the source root ("muxer/subtitles/quib_packet.h" gives
// "quib"); empty for a path in none of them.
std::string unitOf(const std::string& path);

// The problems of one source file's text: includes of a header whose unit the file's unit may not use, or of a
// header in no known unit.
std::vector<IncludeProblem> includeProblems(const std::string& file, const std::string& text);

// The problems of every checked source file below the root.
std::vector<IncludeProblem> treeIncludeProblems(const std::filesystem::path& root);

}  // namespace archtest
