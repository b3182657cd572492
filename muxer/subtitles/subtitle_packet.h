#pragma once
// Subtitle pictures made into Quib packets: where a picture goes in the video frame, and the fixed palette.

#include "muxer/subtitles/quib_packet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Black background, dark grey outline, white text; red marks the text of a highlighted menu button.
inline constexpr QuibColour kSubtitlePalette[4] = {{0, 0, 0}, {32, 32, 32}, {255, 255, 255}, {255, 0, 0}};

struct QuibPlacement {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t right = 0;
  uint16_t bottom = 0;
};

// A subtitle picture is centred (left edge made even) with its bottom line a tenth of the frame above the
// frame's bottom (made odd); edges are inclusive. A picture that would reach past the frame is moved back into
// it. A full-frame picture (menu buttons) spans 0, 0 to frameWidth, frameHeight. None when the picture is larger
// than the frame or the frame does not fit the packet's 16-bit edges.
std::optional<QuibPlacement> placeQuibPicture(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight,
                                              bool fullFrame);

// Codes a picture in the coder's input layout and lays it out as a packet with its placement, the fixed palette
// and the first 27 characters of timeText. packetSize receives 53 + the run-length data size. None when the
// picture cannot be placed or coded.
std::optional<std::vector<uint8_t>> makeQuibPacket(std::span<const uint8_t> bits, int32_t width, int32_t height,
                                                   int32_t frameWidth, int32_t frameHeight, std::string_view timeText,
                                                   uint32_t& packetSize, bool fullFrame);
