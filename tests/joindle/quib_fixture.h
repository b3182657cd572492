#pragma once
// Small Quib subtitle files for the muxing tests: one bitmap-subtitle stream ("vids", handler "pemu", compression
// "PMSB", name "sub", rate and scale 0) with one "00sb" chunk per packet and an idx1, as the subtitle tools write
// them. Each packet is a 53-byte header with the given time text and a few bytes of run-length data.

#include "tests/common/avi_records_builder.h"

#include <string>
#include <vector>

namespace joindle_test {

inline std::vector<uint8_t> quibPacket(const std::string& timeText, uint8_t fill) {
  std::vector<uint8_t> packet(timeText.begin(), timeText.end());
  packet.resize(53, 0);
  packet[27] = 8;  // width
  packet[29] = 2;  // height
  packet.insert(packet.end(), {fill, fill, 0x00});
  return packet;
}

inline void writeQuibFile(const std::string& path, const std::vector<std::string>& timeTexts) {
  avitest::AviLayout layout;
  avitest::StreamLayout stream = avitest::bitmapSubtitleStream(720, 480);
  stream.header.handler = "pemu";
  stream.header.flags = 1;
  stream.header.rate = 0;
  stream.header.scale = 0;
  stream.header.length = static_cast<uint32_t>(timeTexts.size());
  stream.name = avitest::Bytes{'s', 'u', 'b', 0};
  layout.streams.push_back(stream);
  for (size_t i = 0; i < timeTexts.size(); ++i) {
    layout.chunks.push_back({"00sb", quibPacket(timeTexts[i], static_cast<uint8_t>(0x10 + i)), 0x10});
  }
  avitest::writeFile(path, avitest::buildAvi(layout));
}

}  // namespace joindle_test
