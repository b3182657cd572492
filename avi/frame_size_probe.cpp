/*
 * Reads the first 72 bytes of a file in one go and takes the picture size from fixed offsets,
 * after checking that the tags and sizes in front of it fit that layout.
 */
#include "avi/frame_size_probe.h"

#include "platform/byte_order.h"
#include "platform/file.h"

#include <cstring>

std::optional<AviFrameSize> probeAviFrameSize(const std::string& path) {
  constexpr size_t kHeadSize = 72;  // through the main header's height
  uint8_t head[kHeadSize];
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid() || platform::readFullyAt(fd.get(), head, kHeadSize, 0) != static_cast<int64_t>(kHeadSize))
    return std::nullopt;
  auto tagAt = [&](size_t offset, const char* tag) { return std::memcmp(head + offset, tag, 4) == 0; };
  if (!tagAt(0, "RIFF") || !tagAt(8, "AVI ") || !tagAt(12, "LIST") || !tagAt(20, "hdrl") || !tagAt(24, "avih"))
    return std::nullopt;
  // The main header must reach past the size fields and lie inside its list.
  const uint32_t listSize = getLe32(head + 16);
  const uint32_t headerSize = getLe32(head + 28);
  // The list size also counts the "hdrl" type (4) and the "avih" chunk header (8); testing it
  // against 52 first keeps listSize - 12 from wrapping.
  if (headerSize < 40 || listSize < 4 + 8 + 40 || headerSize > listSize - 12) return std::nullopt;
  return AviFrameSize{getLe32(head + 64), getLe32(head + 68)};
}
