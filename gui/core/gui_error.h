#pragma once
// The one exception type of the GUI's core: its message is what the user is shown.

#include <stdexcept>
#include <string>

namespace rendsy::core {

class GuiError : public std::runtime_error {
 public:
  explicit GuiError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rendsy::core
