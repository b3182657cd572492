#pragma once
// ID3 tags around MPEG audio elementary streams: version 2 tags at the start of a file (possibly several, each
// with an optional footer) and the 128-byte version 1 tag at its end. They are no audio frames and are skipped.

#include <cstddef>
#include <cstdint>

namespace joindle {

inline constexpr size_t kId3v2HeaderBytes = 10;
inline constexpr size_t kId3v1TagBytes = 128;

// The whole size of the ID3v2 tag whose 10-byte header is at `header` (header, body and footer), or 0 when the
// bytes are no ID3v2 header.
uint64_t id3v2TagSize(const uint8_t* header);

// True when the last 128 bytes of a file are an ID3v1 tag.
bool isId3v1Tag(const uint8_t* lastBytes);

}  // namespace joindle
