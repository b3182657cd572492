#pragma once
// The one failure type inside the muxing library. Everything that stops a run throws it with the text the caller
// sees through its callback; the library entry catches it, so it never crosses the library boundary.

#include <stdexcept>
#include <string>

namespace joindle {

class JoindleError : public std::runtime_error {
 public:
  explicit JoindleError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace joindle
