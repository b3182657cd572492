/*
 * Formats printf-style text onto the report's stream; error lines return before any formatting
 * unless the errors flag is set.
 */
#include "checker/report.h"

#include <cstdarg>

namespace vettle {

void Report::line(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(out, format, arguments);
  va_end(arguments);
}

void Report::errorLine(const char* format, ...) const {
  if (!errors) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(out, format, arguments);
  va_end(arguments);
}

}  // namespace vettle
