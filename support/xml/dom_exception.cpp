/*
 * Turns the text of a refused operation into a thrown DOMException.
 */
#include "support/xml/dom_exception.h"

namespace dom_detail {

void throwNotSupported(std::u16string_view message) {
  throw DOMException(DOMException::NOT_SUPPORTED_ERR, std::u16string(message));
}

}  // namespace dom_detail
