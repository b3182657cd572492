/*
 * Works out where a picture sits in the video frame and joins that place, the time text, the
 * palette and the coded pixels into one packet. makeQuibPacket calls placeQuibPicture first, so a
 * picture larger than its frame is refused before any coding.
 */
#include "muxer/subtitles/subtitle_packet.h"

#include <algorithm>
#include <cmath>

std::optional<QuibPlacement> placeQuibPicture(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight,
                                              bool fullFrame) {
  if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > 0xFFFF || frameHeight > 0xFFFF) return std::nullopt;
  if (width < 0 || height < 0 || width > frameWidth || height > frameHeight) return std::nullopt;
  if (fullFrame) {
    // Right and bottom are the frame size itself here, whereas the placement below gives the last
    // pixel inside the picture.
    return QuibPlacement{0, 0, static_cast<uint16_t>(frameWidth), static_cast<uint16_t>(frameHeight)};
  }
  int32_t left = frameWidth / 2 - width / 2;
  if (left % 2 != 0) ++left;
  // Keep the right edge inside the frame even where that leaves the left edge odd.
  left = std::min(left, frameWidth - width);

  // Leaves a tenth of the frame free below and makes the bottom row odd, so an even height starts
  // on an even row: 480 lines give 432, then 433, and a picture 50 high has its top at 384.
  int32_t bottom = frameHeight - static_cast<int32_t>(std::trunc(frameHeight * 0.1));
  if (bottom % 2 == 0) ++bottom;
  bottom = std::min(bottom, frameHeight - 1);
  int32_t top = bottom - height + 1;
  if (top < 0) {
    // Taller than the space above the bottom line: the picture rests on the top of the frame instead.
    top = 0;
    bottom = height - 1;
  }
  return QuibPlacement{static_cast<uint16_t>(left), static_cast<uint16_t>(top), static_cast<uint16_t>(left + width - 1),
                       static_cast<uint16_t>(bottom)};
}

std::optional<std::vector<uint8_t>> makeQuibPacket(std::span<const uint8_t> bits, int32_t width, int32_t height,
                                                   int32_t frameWidth, int32_t frameHeight, std::string_view timeText,
                                                   uint32_t& packetSize, bool fullFrame) {
  packetSize = 0;
  const auto placement = placeQuibPicture(width, height, frameWidth, frameHeight, fullFrame);
  if (!placement) return std::nullopt;
  uint32_t dataSize = 0;
  const auto info = encodeQuibRle(bits, width, height, dataSize);
  if (!info) return std::nullopt;
  // The field has no terminator, so blanks fill whatever a short text leaves.
  std::fill(std::begin(info->timeText), std::end(info->timeText), ' ');
  std::copy_n(timeText.begin(), std::min(timeText.size(), kQuibTimeTextLength), info->timeText);
  info->left = placement->left;
  info->top = placement->top;
  info->right = placement->right;
  info->bottom = placement->bottom;
  std::copy(std::begin(kSubtitlePalette), std::end(kSubtitlePalette), info->palette);
  auto packet = buildQuibPacket(*info, dataSize);
  if (packet) packetSize = static_cast<uint32_t>(packet->size());
  return packet;
}
