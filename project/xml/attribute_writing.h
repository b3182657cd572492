#pragma once
// The three conditions under which the project XML writer sets an attribute, and the number forms it uses.

#include <cstdint>
#include <memory>
#include <string_view>

#include "support/text_convert.h"
#include "support/xml/dom.h"

namespace project_xml {

// Makes an element and appends it to `parent` at once, so elements stand in the order of their nodes.
inline DOMElement& appendElement(const DOMDocument& document, DOMElement& parent, std::u16string_view name) {
  return *parent.appendChild(document.createElement(name));
}

inline void setAlways(DOMElement& element, std::u16string_view name, int32_t value) {
  element.setAttribute(name, intToWString(value));
}

inline void setAlways(DOMElement& element, std::u16string_view name, std::u16string_view text) {
  element.setAttribute(name, text);
}

inline void setIfNotNegative(DOMElement& element, std::u16string_view name, int32_t value) {
  if (value >= 0) setAlways(element, name, value);
}

inline void setIfNotNegative(DOMElement& element, std::u16string_view name, double value) {
  if (value >= 0.0) element.setAttribute(name, doubleToWString(value));
}

inline void setIfNotEmpty(DOMElement& element, std::u16string_view name, std::u16string_view text) {
  if (!text.empty()) element.setAttribute(name, text);
}

}  // namespace project_xml
