#pragma once
// Reading log files back in the logger tests.

#include "support/log_entry_types.h"

#include <fstream>
#include <string>
#include <vector>

// The lines of a file, each without its line feed; a last line without one is kept too.
inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The text after "message=" in each line, in file order.
inline std::vector<std::string> messagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const std::string& line : lines) {
    const auto at = line.find("message=");
    messages.push_back(at == std::string::npos ? line : line.substr(at + 8));
  }
  return messages;
}

// Logs "line <first>" up to "line <first + count - 1>" as general entries, through a logger or the manager.
template <class Sink>
void logNumbered(Sink& sink, int first, int count) {
  for (int i = first; i < first + count; ++i) sink.log("line " + std::to_string(i), GENERAL_ENTRY_TYPE);
}

// The texts logNumbered logs.
inline std::vector<std::string> numbered(int first, int count) {
  std::vector<std::string> texts;
  for (int i = first; i < first + count; ++i) texts.push_back("line " + std::to_string(i));
  return texts;
}
