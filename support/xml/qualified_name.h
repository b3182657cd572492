#pragma once
// Splitting "prefix:local" names, as documents, elements and end tags are named.

#include <string_view>

namespace dom_detail {

struct QualifiedName {
  std::u16string_view prefix;  // empty when the name has no prefix
  std::u16string_view local;
  bool hasPrefix() const { return !prefix.empty(); }
};

// The text before the first colon is the prefix and the text after it the local part, provided the colon is not
// the first character; a name without such a colon is all local part.
inline QualifiedName splitQualifiedName(std::u16string_view name) {
  const size_t colon = name.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace dom_detail
