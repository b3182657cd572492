// The decoder's bit reader as the codec-311 VLC decoders (decoder/c311/vlc.h) expect it: peek, skip and read.
#pragma once

#include <cstdint>

#include "decoder/bitstream/bit_reader.h"

namespace nubra::c311 {

struct StreamBits {
  bitstream::BitReader& reader;

  uint32_t peek(unsigned bits) const { return bitstream::peekBits(reader, static_cast<int>(bits)); }
  void skip(unsigned bits) { bitstream::skipBits(reader, static_cast<int>(bits)); }
  uint32_t read(unsigned bits) { return bitstream::readBits(reader, static_cast<int>(bits)); }
  int64_t bitsLeft() const { return bitstream::bitsLeft(reader); }
};

}  // namespace nubra::c311
