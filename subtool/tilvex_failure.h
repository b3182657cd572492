#pragma once
// A failure that ends the subtitle track tool's run: its message is printed (followed by a line end) and the
// program ends with exit code 1.

#include <string>

struct TilvexFailure {
  std::string message;
};
