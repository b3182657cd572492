#pragma once
// A test-only decoder of Quib packets, written from the packet layout alone: it reads the header and turns the
// run-length code of both fields back into pixels, so that coder tests compare pictures rather than restate the
// coder. Pictures are one value a pixel, top row first, unless a function says otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quibtest {

struct DecodedQuibPacket {
  std::string timeText;  // the 27 characters
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t right = 0;
  uint16_t bottom = 0;
  uint16_t secondFieldOffset = 0;
  std::array<std::array<uint8_t, 3>, 4> palette{};  // red, green, blue
  std::vector<uint8_t> pixels;                      // width * height values, top row first
};

// Decodes a whole packet (53 header bytes and the run-length data). Fails, with a reason in `error`, when the
// packet is short, a row overruns its width or ends early, field 1 does not end exactly at the second field
// offset, or bytes are left over after field 2.
std::optional<DecodedQuibPacket> decodeQuibPacket(std::span<const uint8_t> packet, std::string* error = nullptr);

// Decodes run-length data alone for a picture of the given size.
std::optional<std::vector<uint8_t>> decodeQuibFields(std::span<const uint8_t> data, int width, int height,
                                                     uint16_t secondFieldOffset, std::string* error = nullptr);

// The coder's input layout: two pixels a byte (even pixel high), stored rows bottom-up, no row padding.
std::vector<uint8_t> packBottomUp(const std::vector<uint8_t>& topDownPixels, int width, int height);
std::vector<uint8_t> unpackBottomUp(std::span<const uint8_t> packed, int width, int height);

}  // namespace quibtest
