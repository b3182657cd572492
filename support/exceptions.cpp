#include "exceptions.h"

PemuException::PemuException(std::string message)
    : message(std::move(message)), category("Unknown"), severity(errorStop) {
  setClassName("PemuException");
}

PemuException::PemuException(std::string severity, std::string category, std::string message)
    : message(std::move(message)), category(std::move(category)), severity(std::move(severity)) {}
