#pragma once
// One run of the muxing library in the tests: its result, the messages and the progress its callback got.

#include "joindle/joindle.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace joindle_test {

struct MuxRun {
  int result = -1;
  std::vector<std::string> errors;
  std::vector<std::pair<int, int>> progress;
};

inline int record(void* context, int current, int total, const char* message) {
  auto* run = static_cast<MuxRun*>(context);
  if (message != nullptr) {
    run->errors.emplace_back(message);
  } else {
    run->progress.emplace_back(current, total);
  }
  return 0;
}

inline MuxRun mux(std::vector<std::string> words, uint64_t partLimit = 1ull << 30) {
  words.insert(words.begin(), "joindle.dll");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  MuxRun run;
  joindle::JoindleSettings settings;
  settings.partSizeLimit = partLimit;
  run.result = joindle::runJoindle(static_cast<int>(words.size()), argv.data(), record, &run, settings);
  return run;
}

}  // namespace joindle_test
