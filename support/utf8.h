#pragma once
// UTF-16 <-> UTF-8 codec over plain arrays with explicit counts. Results are the number of bytes or units
// written, or -1 on any failure. Lone low surrogates are encoded as three-byte sequences and such sequences
// decode back to the same unit, so every text our own encoder writes reads back unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr uint8_t kUtf8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

int32_t encodeUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark);
int32_t utf16ToUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark);
int32_t wstringToUtf8(const char16_t* units, uint32_t unitCount, uint8_t* bytes, uint32_t byteCapacity, bool withMark);

// Sets *hadMark (when not null) to whether the input began with the byte-order mark, which is skipped.
int32_t decodeUtf8(const uint8_t* bytes, uint32_t byteCount, char16_t* units, uint32_t unitCapacity, bool* hadMark);
// As decodeUtf8, but the caller's output is left untouched unless the result is greater than 0.
int32_t decodeUtf8ToBuffer(const uint8_t* bytes, uint32_t byteCount, char16_t* units, uint32_t unitCapacity,
                           bool* hadMark);

// Whole-string forms over the codec above (no mark written; a leading mark is skipped when decoding).
// Used wherever wide text meets the operating system or a file: paths reach the system as UTF-8.
std::optional<std::string> encodeUtf8String(std::u16string_view wide);
std::optional<std::u16string> decodeUtf8String(std::string_view utf8);
