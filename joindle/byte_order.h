#pragma once
// Little-endian values and FourCCs as AVI files store them: the AVI library's value functions, and the few
// forms the muxing library needs beyond them.

#include "avi/avi_file.h"
#include "avi/fourcc.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace joindle {

// A FourCC from its four characters, the first in the lowest byte.
constexpr uint32_t fourcc(std::string_view text) { return fourccFromChars(text.data()); }

inline bool hasFourcc(const uint8_t* p, std::string_view text) { return std::memcmp(p, text.data(), 4) == 0; }

}  // namespace joindle
