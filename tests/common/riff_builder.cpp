/*
 * Builds RIFF data in memory and moves whole files to and from disk. RiffBuilder appends to one
 * byte buffer; open leaves a placeholder for the size and puts its offset on a stack, and end or
 * endWithSize fills in the innermost one. Lists can therefore nest, and each needs its own end
 * before save, which writes the buffer as it stands.
 */
#include "tests/common/riff_builder.h"

#include "platform/file.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace avitest {

void appendLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void appendLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Short codes are filled up with spaces and long ones cut to four characters, so "dc" becomes "dc"
// and two spaces.
void appendFourcc(Bytes& out, std::string_view fourcc) {
  for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < fourcc.size() ? fourcc[i] : ' '));
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The first character ends up in the lowest byte: "LIST" gives 0x5453494C.
uint32_t fourccValue(std::string_view fourcc) {
  Bytes b;
  appendFourcc(b, fourcc);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

RiffBuilder& RiffBuilder::open(std::string_view id, std::string_view type) {
  appendFourcc(bytes_, id);
  openSizeFields_.push_back(bytes_.size());
  // Stays in the output if the list is not ended.
  appendLe32(bytes_, 0xFFFFFFFF);
  appendFourcc(bytes_, type);
  return *this;
}

RiffBuilder& RiffBuilder::riff(std::string_view form, std::string_view id) { return open(id, form); }

RiffBuilder& RiffBuilder::list(std::string_view type) { return open("LIST", type); }

RiffBuilder& RiffBuilder::end() {
  if (openSizeFields_.empty()) throw std::logic_error("RiffBuilder::end without an open list");
  const size_t field = openSizeFields_.back();
  // The size counts what follows its own field, the list type included: a field at 4 in a buffer
  // of 40 bytes gets 32.
  return endWithSize(static_cast<uint32_t>(bytes_.size() - field - 4));
}

RiffBuilder& RiffBuilder::endWithSize(uint32_t size) {
  if (openSizeFields_.empty()) throw std::logic_error("RiffBuilder::end without an open list");
  patchLe32(openSizeFields_.back(), size);
  openSizeFields_.pop_back();
  return *this;
}

RiffBuilder& RiffBuilder::chunk(std::string_view id, const Bytes& data) {
  chunkWithSize(id, static_cast<uint32_t>(data.size()), data);
  // Odd data gets a zero byte to keep chunks on even offsets, and the declared size leaves it out:
  // 5 bytes of data take 8 + 6 = 14.
  if (data.size() & 1) bytes_.push_back(0);
  return *this;
}

// Writes the declared size whatever the data holds and adds no padding, so the caller has to add
// it where needed.
RiffBuilder& RiffBuilder::chunkWithSize(std::string_view id, uint32_t declaredSize, const Bytes& data) {
  appendFourcc(bytes_, id);
  appendLe32(bytes_, declaredSize);
  return raw(data);
}

RiffBuilder& RiffBuilder::raw(const Bytes& data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

void RiffBuilder::patchLe32(size_t offset, uint32_t value) {
  // Goes through at(), so an offset past the end throws instead of writing outside the buffer.
  for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

bool RiffBuilder::save(const std::string& path) const { return writeFile(path, bytes_); }

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  // In blocks, into room made once: a byte at a time costs seconds for the larger files of the tests, whose code is
  // not optimised.
  const int64_t size = platform::sizeOfPath(path);
  // Only saves reallocations; the loop below reads to the end whatever size was reported.
  if (size > 0) bytes.reserve(static_cast<size_t>(size));
  char block[1 << 16];
  // The last, short block makes read fail but still leaves a count, so it is kept: 70000 bytes
  // come as 65536 and 4464. The next read counts 0 and ends the loop, as does a file that could
  // not be opened.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const auto* data = reinterpret_cast<const uint8_t*>(block);
    bytes.insert(bytes.end(), data, data + in.gcount());
  }
  return bytes;
}

}  // namespace avitest
