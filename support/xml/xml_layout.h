#pragma once
// The two layout pieces every node writer uses: indentation and line ends.

#include <cstdint>

#include "support/wide_stream.h"
#include "support/xml/xml_markup.h"

namespace xml_layout {

// One TAB per level.
inline void writeIndent(WideOutputStream& out, int32_t depth) {
  for (int32_t level = 0; level < depth; ++level) out.write(xml_markup::kTab);
}

// A line end is a LF, after which the destination gets what was written so far.
inline void endLine(WideOutputStream& out) {
  out.write(xml_markup::kLineFeed);
  out.flush();
}

}  // namespace xml_layout
