/*
 * Decodes run-length coded pictures into one byte a pixel, and converts between that form and the
 * packed bottom-up one. decodeQuibPacket reads the header and hands the rest to decodeQuibFields,
 * which decodes the even rows from the bytes before the second field offset and the odd rows from
 * those after it, both into one picture. Each field must use up its byte range exactly, so a wrong
 * offset shows as an error. Failures give an empty optional and, where the caller passed a string,
 * a reason.
 */
#include "tests/common/quib_decoder.h"

namespace quibtest {

namespace {

// Counts its position in nibbles and gives the high half of a byte first: 0xA3 yields 0xA, then 3.
class NibbleReader {
 public:
  NibbleReader(std::span<const uint8_t> data, size_t startByte, size_t endByte)
      : data_(data), position_(startByte * 2), end_(endByte * 2) {}

  bool next(uint8_t& value) {
    if (position_ >= end_) return false;
    const uint8_t byte = data_[position_ / 2];
    value = (position_ % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0xF);
    ++position_;
    return true;
  }
  // An odd position moves on by one nibble and an even one stays: 7 becomes 8, 8 remains 8.
  void alignToByte() { position_ += position_ % 2; }
  bool atEnd() const { return position_ >= end_; }

 private:
  std::span<const uint8_t> data_;
  size_t position_;
  size_t end_;
};

// Its result is always false, so a caller can report and return in one statement.
bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Reads one run code. length 0 means "to the end of the row".
bool readRun(NibbleReader& in, uint32_t& length, uint8_t& colour) {
  uint32_t code = 0;
  uint8_t nibble = 0;
  if (!in.next(nibble)) return false;
  // The value read so far tells whether more nibbles follow. A first nibble of 0xD is complete:
  // length 3, colour 1. Nibbles 1 and 2 make 0x12: length 4, colour 2. The longest code, 0x03FF,
  // gives length 255, and only four-nibble codes can give length 0.
  code = nibble;
  if (code < 0x4) {  // two nibbles or more
    if (!in.next(nibble)) return false;
    code = (code << 4) | nibble;
    if (code < 0x10) {  // three nibbles or more
      if (!in.next(nibble)) return false;
      code = (code << 4) | nibble;
      if (code < 0x40) {  // four nibbles
        if (!in.next(nibble)) return false;
        code = (code << 4) | nibble;
      }
    }
  }
  length = code >> 2;
  colour = static_cast<uint8_t>(code & 0x3);
  return true;
}

bool decodeField(NibbleReader in, int width, int height, int firstRow, std::vector<uint8_t>& pixels,
                 std::string* error) {
  // The fields are interlaced, so each one fills every second row.
  for (int row = firstRow; row < height; row += 2) {
    int x = 0;
    while (x < width) {
      uint32_t length = 0;
      uint8_t colour = 0;
      if (!readRun(in, length, colour)) return fail(error, "data ends inside row " + std::to_string(row));
      // At least one pixel is left here, so the length becomes nonzero and the loop moves forward.
      if (length == 0) length = static_cast<uint32_t>(width - x);
      // Checked before any pixel is written, so a bad run cannot spill into the next row.
      if (x + static_cast<int64_t>(length) > width) return fail(error, "run overruns row " + std::to_string(row));
      for (uint32_t i = 0; i < length; ++i) pixels[static_cast<size_t>(row) * width + x + i] = colour;
      x += static_cast<int>(length);
    }
    // Every row starts on a whole byte; a spare nibble at the end of a row is skipped unread.
    in.alignToByte();
  }
  if (!in.atEnd()) return fail(error, "bytes left over after the rows of field " + std::to_string(firstRow + 1));
  return true;
}

// Low byte first. The caller must know that offset + 1 is inside the bytes.
uint16_t u16At(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeQuibFields(std::span<const uint8_t> data, int width, int height,
                                                     uint16_t secondFieldOffset, std::string* error) {
  if (width < 0 || height < 0) {
    fail(error, "negative size");
    return std::nullopt;
  }
  // An offset equal to the data size passes: the second field is then empty, which decodes only if
  // it has no pixels, as in a picture one row high.
  if (secondFieldOffset > data.size()) {
    fail(error, "second field offset past the data");
    return std::nullopt;
  }
  // Run colours go from 0 to 3, so 0xFF cannot be mistaken for a decoded pixel.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0xFF);
  if (!decodeField(NibbleReader(data, 0, secondFieldOffset), width, height, 0, pixels, error)) return std::nullopt;
  if (!decodeField(NibbleReader(data, secondFieldOffset, data.size()), width, height, 1, pixels, error)) {
    return std::nullopt;
  }
  return pixels;
}

std::optional<DecodedQuibPacket> decodeQuibPacket(std::span<const uint8_t> packet, std::string* error) {
  // The header is 27 characters, seven 16-bit values and four colours of three bytes: 27 + 14 + 12
  // = 53.
  if (packet.size() < 53) {
    fail(error, "packet shorter than its header");
    return std::nullopt;
  }
  DecodedQuibPacket decoded;
  decoded.timeText.assign(reinterpret_cast<const char*>(packet.data()), 27);
  decoded.width = u16At(packet, 27);
  decoded.height = u16At(packet, 29);
  decoded.left = u16At(packet, 31);
  decoded.top = u16At(packet, 33);
  decoded.right = u16At(packet, 35);
  decoded.bottom = u16At(packet, 37);
  decoded.secondFieldOffset = u16At(packet, 39);
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = 0; j < 3; ++j) decoded.palette[i][j] = packet[41 + i * 3 + j];
  }
  // The second field offset counts from the end of the header, so the header is cut off first.
  auto pixels = decodeQuibFields(packet.subspan(53), decoded.width, decoded.height, decoded.secondFieldOffset, error);
  if (!pixels) return std::nullopt;
  decoded.pixels = std::move(*pixels);
  return decoded;
}

std::vector<uint8_t> packBottomUp(const std::vector<uint8_t>& topDownPixels, int width, int height) {
  const size_t count = static_cast<size_t>(width) * height;
  // Rounded up for an odd number of pixels: 3 pixels take 2 bytes, and the last low nibble stays
  // 0.
  std::vector<uint8_t> packed((count + 1) / 2, 0);
  size_t p = 0;
  for (int stored = 0; stored < height; ++stored) {
    const int displayRow = height - 1 - stored;
    // The pixel count p runs on across rows, so with an odd width every second stored row begins
    // in a low nibble.
    for (int x = 0; x < width; ++x, ++p) {
      const uint8_t value = topDownPixels[static_cast<size_t>(displayRow) * width + x] & 0xF;
      packed[p / 2] |= (p % 2 == 0) ? static_cast<uint8_t>(value << 4) : value;
    }
  }
  return packed;
}

// The reverse of packBottomUp; packed must hold at least half of width * height bytes, rounded up.
std::vector<uint8_t> unpackBottomUp(std::span<const uint8_t> packed, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  size_t p = 0;
  for (int stored = 0; stored < height; ++stored) {
    const int displayRow = height - 1 - stored;
    for (int x = 0; x < width; ++x, ++p) {
      const uint8_t byte = packed[p / 2];
      pixels[static_cast<size_t>(displayRow) * width + x] = (p % 2 == 0) ? byte >> 4 : byte & 0xF;
    }
  }
  return pixels;
}

}  // namespace quibtest
