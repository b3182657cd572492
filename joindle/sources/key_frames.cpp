#include "joindle/sources/key_frames.h"

#include "avi/riff.h"

namespace joindle {

namespace {

constexpr uint8_t kVopStartCode = 0xB6;
// Bits from the start of a short-header picture start code to its picture_coding_type: the 22-bit start code,
// the 8-bit temporal reference, five PTYPE bits and the 3-bit source format.
constexpr size_t kShortHeaderTypeBit = 22 + 8 + 5 + 3;

bool isVopKey(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == kVopStartCode) {
      return (data[i + 4] >> 6) == 0;  // vop_coding_type 00: I-VOP
    }
  }
  // No VOP: a short-header picture, its start code byte-aligned.
  for (size_t i = 0; i + kShortHeaderTypeBit / 8 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && (data[i + 2] & 0xFC) == 0x80) {
      const size_t bit = i * 8 + kShortHeaderTypeBit;
      return ((data[bit / 8] >> (7 - bit % 8)) & 1) == 0;  // picture_coding_type 0: INTRA
    }
  }
  return false;
}

}  // namespace

VideoCoding videoCodingOf(const StreamDescription& description) {
  const std::vector<uint8_t>& format = description.format;
  if (format.size() >= 20 &&
      (avi::sameLetters(format.data() + 16, "PEM3") || avi::sameLetters(format.data() + 16, "PEM4"))) {
    return VideoCoding::Codec311;
  }
  return VideoCoding::Mpeg4;
}

bool isKeyFrameData(const uint8_t* data, size_t size, VideoCoding coding) {
  if (size == 0) return false;
  if (coding == VideoCoding::Codec311) return (data[0] >> 6) == 0;
  return isVopKey(data, size);
}

}  // namespace joindle
