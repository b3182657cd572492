#pragma once
// A sink that keeps every text it is given, for the muxer's parts that report through a text callback (the
// generator's log, the subtitle converter's messages).

#include <string>
#include <vector>

struct CollectedLines {
  std::vector<std::string> lines;
  auto sink() {
    return [this](const std::string& text) { lines.push_back(text); };
  }
};
