// The coder takes any picture size and any bytes: it either refuses them or codes them into a packet whose
// fields agree with its data.
#include "muxer/subtitles/quib_packet.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t width = static_cast<int16_t>(data[0] | data[1] << 8);
  const int32_t height = static_cast<int16_t>(data[2] | data[3] << 8);
  uint32_t dataSize = 0;
  const auto info = encodeQuibRle({data + 4, size - 4}, width, height, dataSize);
  if (!info) return 0;
  if (info->data.size() != dataSize || info->secondFieldOffset > dataSize) std::abort();
  const auto packet = buildQuibPacket(*info, dataSize);
  if (!packet || packet->size() != kQuibHeaderSize + dataSize) std::abort();
  return 0;
}
