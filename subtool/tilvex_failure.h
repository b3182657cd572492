#pragma once
// A failure that ends the subtitle track tool's run: its message is printed (followed by a line end) and the
// program ends with exit code 1.

#include <string>
#include <utility>

struct TilvexFailure {
  std::string message;
};

[[noreturn]] inline void failTilvexRun(std::string message) { throw TilvexFailure{std::move(message)}; }
