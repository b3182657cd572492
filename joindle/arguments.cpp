/*
 * Walks the argument vector as option and value pairs, starting after argv[0], and gathers them
 * into one JoindleArguments record. Sources of every role share a single list in command-line
 * order. A repeated switch overwrites the earlier value, while a second -o or -h throws. The first
 * bad argument ends the parse with a JoindleError, so no half-filled record is returned.
 */
#include "joindle/arguments.h"

#include "joindle/error.h"

#include <charconv>
#include <string_view>

namespace joindle {

namespace {

// The three-character cap keeps the number well inside int, and the end check refuses trailing
// text: "12" gives 12, "1x" fails.
bool parseSelector(std::string_view digits, int& index) {
  if (digits.empty() || digits.size() > 3) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// Only the exact texts "1" and "0" pass; "01" or "true" throws.
bool parseSwitch(std::string_view option, std::string_view value) {
  if (value == "1") return true;
  if (value == "0") return false;
  throw JoindleError("Invalid value for " + std::string(option) + " : " + std::string(value));
}

}  // namespace

JoindleArguments parseJoindleArguments(int argc, const char* const* argv) {
  JoindleArguments args;
  bool outputSeen = false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) throw JoindleError("Missing argument");
    const std::string_view option = argv[i];
    if (i + 1 >= argc || argv[i + 1] == nullptr) throw JoindleError("Missing value for " + std::string(option));
    // The value is taken whatever it looks like, so "-o -W" names an output file "-W". The extra
    // increment leaves the loop at the next option.
    const std::string value = argv[++i];
    if (value.empty()) throw JoindleError("Empty value for " + std::string(option));

    if (option == "-o") {
      if (outputSeen) throw JoindleError("More than one output file : " + value);
      args.output = value;
      outputSeen = true;
    } else if (option == "-W") {
      args.openDml = parseSwitch(option, value);
    } else if (option == "-U") {
      args.formatsMayDiffer = parseSwitch(option, value);
    } else if (option == "-m") {
      args.menuVideo = parseSwitch(option, value);
    } else if (option == "-j") {
      args.append = parseSwitch(option, value);
    } else if (option == "-M") {
      args.metadataFiles.push_back(value);
    } else if (option == "-h") {
      // Empty can stand for "not given yet" because empty values were refused above.
      if (!args.headerChunkFile.empty()) throw JoindleError("More than one header chunk file : " + value);
      args.headerChunkFile = value;
    } else if (option == "--remux") {
      args.sources.push_back({SourceRole::Remux, -1, value});
    } else if (option == "--joinFile") {
      args.sources.push_back({SourceRole::JoinFile, -1, value});
    } else if (option == "-v") {
      args.sources.push_back({SourceRole::Video, -1, value});
    } else if (option == "-a") {
      args.sources.push_back({SourceRole::Audio, -1, value});
    } else if (option == "-b") {
      // A bare "--a" or "--b" has no stream number and falls through to the unknown option error.
      args.sources.push_back({SourceRole::Subtitle, -1, value});
    } else if ((option.starts_with("--a") || option.starts_with("--b")) && option.size() > 3) {
      int index = -1;
      if (!parseSelector(option.substr(3), index)) throw JoindleError("Unknown option : " + std::string(option));
      // Both prefixes have the same length, so the third character alone tells audio from
      // subtitle.
      const SourceRole role = option[2] == 'a' ? SourceRole::Audio : SourceRole::Subtitle;
      args.sources.push_back({role, index, value});
    } else {
      throw JoindleError("Unknown option : " + std::string(option));
    }
  }
  if (!outputSeen) throw JoindleError("No output file given (-o)");
  if (args.sources.empty()) throw JoindleError("No source file given");
  return args;
}

}  // namespace joindle
