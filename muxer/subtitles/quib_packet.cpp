#include "muxer/subtitles/quib_packet.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int32_t kLongestCodedRun = 255;

// Appends code words to a work area sized for the worst case, so that writing never reallocates. Nibbles are
// gathered until they make whole bytes.
class NibbleWriter {
 public:
  explicit NibbleWriter(std::vector<uint8_t>& bytes) : out_(bytes.data()) {}

  // Run code of `length` pixels (1..255) of value `colour`.
  void putRun(int32_t length, uint8_t colour) {
    const uint32_t code = (static_cast<uint32_t>(length) << 2) | colour;
    if (length < 4) {
      put(code, 1);
    } else if (length < 16) {
      put(code, 2);
    } else if (length < 64) {
      put(code, 3);
    } else {
      put(code, 4);
    }
  }
  void putEndOfRow(uint8_t colour) { put(colour, 4); }
  void alignToByte() {
    if (pending_ != 0) put(0, 1);
  }
  uint32_t count() const { return count_; }

 private:
  void put(uint32_t code, uint32_t nibbles) {
    bits_ = (bits_ << (4 * nibbles)) | code;
    pending_ += nibbles;
    count_ += nibbles;
    while (pending_ >= 2) {
      pending_ -= 2;
      *out_++ = static_cast<uint8_t>(bits_ >> (4 * pending_));
    }
  }

  uint8_t* out_;
  uint32_t bits_ = 0;
  uint32_t pending_ = 0;  // nibbles in bits_ not yet written: 0 or 1 between calls
  uint32_t count_ = 0;
};

// Unpacks one stored row into one value a pixel; false when a value does not fit the two-bit colour field.
bool unpackRow(std::span<const uint8_t> bits, int32_t width, int32_t storedRow, uint8_t* row) {
  const size_t first = static_cast<size_t>(storedRow) * static_cast<size_t>(width);
  const uint8_t* source = bits.data() + first / 2;
  int32_t x = 0;
  // With an odd width every second row begins in the low half of a byte.
  if (first % 2 != 0 && width > 0) row[x++] = *source++ & 0xF;
  for (; x + 1 < width; x += 2) {
    const uint8_t byte = *source++;
    row[x] = byte >> 4;
    row[x + 1] = byte & 0xF;
  }
  if (x < width) row[x] = *source >> 4;
  uint8_t any = 0;
  for (x = 0; x < width; ++x) any |= row[x];
  return any <= 3;
}

// Where the run of equal values that starts at x ends: eight pixels at a time, as subtitle rows are mostly long
// runs of background.
int32_t runEnd(const uint8_t* row, int32_t x, int32_t width) {
  const uint8_t colour = row[x];
  const uint64_t repeated = colour * 0x0101010101010101ull;
  int32_t end = x + 1;
  for (; end + 8 <= width; end += 8) {
    uint64_t word = 0;
    std::memcpy(&word, row + end, 8);
    const uint64_t difference = word ^ repeated;
    if (difference != 0) {
      // The lowest differing byte is the first pixel of another value (the bytes are loaded little-endian).
      if constexpr (std::endian::native == std::endian::little) {
        return end + std::countr_zero(difference) / 8;
      } else {
        return end + std::countl_zero(difference) / 8;
      }
    }
  }
  while (end < width && row[end] == colour) ++end;
  return end;
}

void codeRow(const uint8_t* row, int32_t width, NibbleWriter& out) {
  int32_t x = 0;
  while (x < width) {
    const uint8_t colour = row[x];
    const int32_t end = runEnd(row, x, width);
    const int32_t run = end - x;
    if (run > kLongestCodedRun && end == width) {
      out.putEndOfRow(colour);
      break;
    }
    const int32_t coded = std::min(run, kLongestCodedRun);
    out.putRun(coded, colour);
    x += coded;
  }
  out.alignToByte();
}

}  // namespace

size_t quibPictureSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  return (pixels + 1) / 2;
}

void putNibble(uint8_t* buffer, uint32_t nibbleIndex, uint8_t value) {
  uint8_t& byte = buffer[nibbleIndex / 2];
  if (nibbleIndex % 2 == 0) {
    byte = static_cast<uint8_t>((byte & 0x0F) | ((value & 0xF) << 4));
  } else {
    byte = static_cast<uint8_t>((byte & 0xF0) | (value & 0xF));
  }
}

std::unique_ptr<QuibPacketInfo> encodeQuibRle(std::span<const uint8_t> bits, int32_t width, int32_t height,
                                              uint32_t& dataSize) {
  dataSize = 0;
  if (width < 0 || height < 0 || width > kQuibMaxWidth || height > 0xFFFF) return nullptr;
  if (bits.size() < quibPictureSize(width, height)) return nullptr;

  auto info = std::make_unique<QuibPacketInfo>();
  // At most one nibble a pixel (longer codes only stand for longer runs) plus the padding nibble of each row.
  const size_t rowBytes = (static_cast<size_t>(width) + 1) / 2;
  info->data.assign(rowBytes * static_cast<size_t>(height), 0);
  NibbleWriter out(info->data);
  std::vector<uint8_t> row(static_cast<size_t>(width));

  for (int32_t field = 0; field < 2; ++field) {
    if (field == 1) {
      // The offset is a 16-bit field of the packet; a larger first field could not be found again.
      if (out.count() / 2 > 0xFFFF) return nullptr;
      info->secondFieldOffset = static_cast<uint16_t>(out.count() / 2);
    }
    for (int32_t displayRow = field; displayRow < height; displayRow += 2) {
      if (!unpackRow(bits, width, height - 1 - displayRow, row.data())) return nullptr;
      codeRow(row.data(), width, out);
    }
  }

  dataSize = out.count() / 2;
  info->data.resize(dataSize);
  info->data.shrink_to_fit();
  info->width = static_cast<uint16_t>(width);
  info->height = static_cast<uint16_t>(height);
  return info;
}

std::optional<std::vector<uint8_t>> buildQuibPacket(const QuibPacketInfo& info, uint32_t dataSize) {
  if (info.data.size() < dataSize) return std::nullopt;
  std::vector<uint8_t> packet(kQuibHeaderSize + static_cast<size_t>(dataSize));
  std::memcpy(packet.data(), info.timeText, kQuibTimeTextLength);
  const uint16_t values[] = {info.width,  info.height,           info.left, info.top, info.right,
                             info.bottom, info.secondFieldOffset};
  size_t offset = kQuibTimeTextLength;
  for (const uint16_t value : values) {
    packet[offset++] = static_cast<uint8_t>(value & 0xFF);
    packet[offset++] = static_cast<uint8_t>(value >> 8);
  }
  for (const QuibColour& colour : info.palette) {
    packet[offset++] = colour.red;
    packet[offset++] = colour.green;
    packet[offset++] = colour.blue;
  }
  std::copy_n(info.data.begin(), dataSize, packet.begin() + kQuibHeaderSize);
  return packet;
}
