#pragma once
// Subtitle files into Unicode text. A file with a UTF-8 byte-order mark, or without a mark but valid UTF-8
// throughout, is UTF-8; a file with a UTF-16 mark is UTF-16 of that byte order; anything else is 8-bit text in
// the code page of the chosen character set.

#include <cstdint>
#include <string>
#include <string_view>

namespace rendsy::core {

// GuiError when the code page has no converter on this system.
std::u16string decodeSubtitleText(std::string_view bytes, int32_t charsetIndex);

// Strict UTF-8 test: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);
std::u16string utf8ToUtf16(std::string_view bytes);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace rendsy::core
