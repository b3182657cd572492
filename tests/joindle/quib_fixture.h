#pragma once
// Small Quib subtitle files for the muxing tests: one bitmap-subtitle stream ("vids", handler "pemu", compression
// "PMSB", name "sub", rate and scale 0) with one "00sb" chunk per packet and an idx1, as the subtitle tools write
// them. Each packet is a 53-byte header with the given time text and a few bytes of run-length data.

#include "joindle/output/chunk_builder.h"
#include "test_files.h"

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
  joindle::ChunkBuilder b;
  b.tag("RIFF");
  b.u32(0);
  b.tag("AVI ");
  const size_t hdrl = b.openList("hdrl");
  const size_t avih = b.openChunk("avih");
  b.zeros(12);
  b.u32(0x110);
  b.zeros(8);
  b.u32(1);
  b.zeros(28);
  b.closeChunk(avih);
  const size_t strl = b.openList("strl");
  const size_t strh = b.openChunk("strh");
  b.tag("vids");
  b.tag("pemu");
  b.u32(1);
  b.zeros(8);
  b.u32(0);  // scale
  b.u32(0);  // rate
  b.u32(0);
  b.u32(static_cast<uint32_t>(timeTexts.size()));
  b.zeros(12);
  b.zeros(8);
  b.closeChunk(strh);
  const size_t strf = b.openChunk("strf");
  b.u32(40);
  b.u32(720);
  b.u32(480);
  b.u16(1);
  b.u16(4);
  b.tag("PMSB");
  b.zeros(20);
  b.closeChunk(strf);
  const size_t strn = b.openChunk("strn");
  b.raw(reinterpret_cast<const uint8_t*>("sub"), 4);
  b.closeChunk(strn);
  b.closeChunk(strl);
  b.closeChunk(hdrl);
  const size_t movi = b.openList("movi");
  const size_t moviType = movi + 4;
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (size_t i = 0; i < timeTexts.size(); ++i) {
    const std::vector<uint8_t> packet = quibPacket(timeTexts[i], static_cast<uint8_t>(0x10 + i));
    entries.push_back({static_cast<uint32_t>(b.size() - moviType), static_cast<uint32_t>(packet.size())});
    const size_t chunk = b.openChunk("00sb");
    b.raw(packet);
    b.closeChunk(chunk);
  }
  b.closeChunk(movi);
  const size_t idx1 = b.openChunk("idx1");
  for (const auto& [offset, size] : entries) {
    b.tag("00sb");
    b.u32(0x10);
    b.u32(offset);
    b.u32(size);
  }
  b.closeChunk(idx1);
  joindle::putLe32(b.bytes().data() + 4, static_cast<uint32_t>(b.size() - 8));
  writeBytes(path, b.bytes());
}

}  // namespace joindle_test
