#pragma once
// Quib packets: one subtitle picture of a bitmap subtitle track, with its time text, its place in the video
// frame, a palette of four colours and its pixels in an interlaced two-field run-length code.
//
// Packet bytes (16-bit values little-endian, no alignment):
//   0  time text, 27 ASCII characters, no terminator
//   27 width, height, left, top, right, bottom, second field offset (seven u16)
//   41 four colours of red, green, blue
//   53 run-length data: field 1 (display rows 0, 2, 4, ...), then field 2 (rows 1, 3, 5, ...)
//
// Run codes for r pixels of value c: r 1..3 one nibble (r:2 c:2); r 4..15 two nibbles (00 r:4 c:2);
// r 16..63 three nibbles (0000 r:6 c:2); r 64..255 four nibbles (000000 r:8 c:2); the end-of-row code (fourteen
// zero bits, c:2) stands only for a run longer than 255 pixels that reaches the end of its row. Every row ends on
// a byte boundary.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

inline constexpr uint32_t kQuibHeaderSize = 53;
inline constexpr size_t kQuibTimeTextLength = 27;
// A row of the coder's work area holds one nibble a pixel plus the padding nibble: 360 bytes for 720 pixels.
inline constexpr int32_t kQuibMaxWidth = 720;

struct QuibColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// What the coder and the packet's maker hand to the packet builder. The coder fills width, height,
// secondFieldOffset and data and leaves every other field zero; the maker fills the time text, the edges and the
// palette.
struct QuibPacketInfo {
  char timeText[kQuibTimeTextLength] = {};
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t right = 0;
  uint16_t bottom = 0;
  uint16_t secondFieldOffset = 0;
  QuibColour palette[4] = {};
  std::vector<uint8_t> data;  // the run-length data
};

// Bytes of a picture of width x height 4-bit pixels in the coder's input layout.
size_t quibPictureSize(int32_t width, int32_t height);

// Codes a picture given as 4-bit pixels, two a byte with the even pixel in the high nibble, rows bottom-up and
// packed without padding (pixel p = stored row * width + x). dataSize receives the size of the run-length data.
// Gives none for a width above 720, a negative size, a height beyond 16 bits, input shorter than the picture, a
// pixel value above 3, or a first field too large for the 16-bit second field offset.
std::unique_ptr<QuibPacketInfo> encodeQuibRle(std::span<const uint8_t> bits, int32_t width, int32_t height,
                                              uint32_t& dataSize);

// Lays the record and dataSize bytes of its run-length data out as a packet of 53 + dataSize bytes; none when the
// record holds fewer data bytes than that.
std::optional<std::vector<uint8_t>> buildQuibPacket(const QuibPacketInfo& info, uint32_t dataSize);

// Writes the 4-bit value into nibble nibbleIndex (high half of byte nibbleIndex / 2 for an even index) and keeps
// the other half of the byte.
void putNibble(uint8_t* buffer, uint32_t nibbleIndex, uint8_t value);
