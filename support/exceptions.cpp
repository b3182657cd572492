/*
 * Moves the given texts into the exception; the one-text form also fills in the fixed category,
 * severity and class name.
 */
#include "exceptions.h"

PemuException::PemuException(std::string message)
    : message_(std::move(message)), category_("Unknown"), severity_(errorStop) {
  setClassName("PemuException");
}

PemuException::PemuException(std::string severity, std::string category, std::string message)
    : message_(std::move(message)), category_(std::move(category)), severity_(std::move(severity)) {}
