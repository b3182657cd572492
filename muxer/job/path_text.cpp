/*
 * Both directions try UTF-8 first and, when that yields nothing, fall back to a plain conversion
 * instead of failing.
 */
#include "muxer/job/path_text.h"

#include "support/text_convert.h"
#include "support/utf8.h"

std::u16string pathFromSystem(std::string_view bytes) {
  if (auto decoded = decodeUtf8String(bytes)) return *decoded;
  return toWide(bytes);
}

std::string pathToSystem(std::u16string_view path) {
  if (auto encoded = encodeUtf8String(path)) return *encoded;
  return toNarrow(path);
}
