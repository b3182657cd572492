#pragma once
// The picture size of an AVI file, read from its main header alone, for callers that want nothing else of the
// file (the GUI's "movie resolution"). The file must begin the usual way: "RIFF" <size> "AVI ", "LIST" <size>
// "hdrl", "avih" with a chunk of at least 40 bytes; width and height are the main header's values at file
// offsets 64 and 68.

#include <cstdint>
#include <optional>
#include <string>

struct AviFrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// None when the file cannot be read or does not begin as above.
std::optional<AviFrameSize> probeAviFrameSize(const std::string& path);
