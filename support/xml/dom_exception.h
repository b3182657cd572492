#pragma once
// The one exception of the document model and of the XML parser: a W3C DOM code and a wide message. Thrown by
// value and caught by reference.

#include <cstdint>
#include <string>
#include <string_view>

class DOMException {
 public:
  // The W3C DOM Level 2 codes that the document model and the parser raise.
  static constexpr uint32_t INDEX_SIZE_ERR = 1;
  static constexpr uint32_t INVALID_CHARACTER_ERR = 5;
  static constexpr uint32_t NOT_FOUND_ERR = 8;
  static constexpr uint32_t NOT_SUPPORTED_ERR = 9;
  static constexpr uint32_t NAMESPACE_ERR = 14;

  DOMException(uint32_t code, std::u16string message) : code(code), message(std::move(message)) {}
  virtual ~DOMException() = default;

  uint32_t code;
  std::u16string message;
};

namespace dom_detail {

// Operations of the W3C interface that this document model does not offer exist under their W3C names and end
// here, with the fixed text that names them.
[[noreturn]] void throwNotSupported(std::u16string_view message);

}  // namespace dom_detail
