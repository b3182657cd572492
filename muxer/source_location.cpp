/*
 * Opens files by strict UTF-8 or not at all, while message texts and system names fall back to a
 * unit-by-unit conversion that still shows something.
 */
#include "muxer/source_location.h"

#include "support/text_convert.h"
#include "support/utf8.h"

std::string locationToSystem(std::u16string_view location) { return encodeUtf8String(location).value_or(""); }

std::string locationForMessage(std::u16string_view location) {
  return encodeUtf8String(location).value_or(toNarrow(location));
}

std::u16string locationFromSystem(std::string_view bytes) {
  if (auto decoded = decodeUtf8String(bytes)) return *decoded;
  return toWide(bytes);
}
