#include "muxer/job/text_subtitle_conversion.h"

#include "muxer/source_location.h"

#include <cstdio>

// The text subtitle converter and subtitle builder are not part of the muxer yet; until they are, a text subtitle
// input cannot be muxed and says so.
std::optional<std::u16string> convertTextSubtitle(const std::u16string& file, const std::u16string& /*folder*/,
                                                  int /*width*/, int /*height*/) {
  std::fprintf(stderr, "Text subtitle conversion is not available : %s\n", locationForMessage(file).c_str());
  return std::nullopt;
}
