#pragma once
// Builds RIFF files byte by byte for tests, independently of the library's own writer: nested RIFF and LIST
// lists, any chunk, odd sizes with their pad byte, and sizes that are deliberately wrong.
//
//   RiffBuilder b;
//   b.riff("AVI ").list("hdrl").chunk("avih", avihBytes({})).end().list("movi").chunk("00dc", "ab").end().end();
//   b.save(path);

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace avitest {

using Bytes = std::vector<uint8_t>;

void appendLe16(Bytes& out, uint16_t value);
void appendLe32(Bytes& out, uint32_t value);
// Four characters (a shorter text is padded with blanks).
void appendFourcc(Bytes& out, std::string_view fourcc);
Bytes bytesOf(std::string_view text);
uint32_t fourccValue(std::string_view fourcc);

class RiffBuilder {
 public:
  // Opens a list: the id ("RIFF", "MRIF", "LIST"...), a size patched by end(), and the form or list type.
  RiffBuilder& riff(std::string_view form, std::string_view id = "RIFF");
  RiffBuilder& list(std::string_view type);
  // Closes the innermost open list with its true size, or with the size given.
  RiffBuilder& end();
  RiffBuilder& endWithSize(uint32_t size);
  // A chunk with its true size, followed by a zero pad byte when the size is odd.
  RiffBuilder& chunk(std::string_view id, const Bytes& data);
  RiffBuilder& chunk(std::string_view id, std::string_view text) { return chunk(id, bytesOf(text)); }
  // A chunk whose size field says `declaredSize` whatever data follows (no pad byte is added).
  RiffBuilder& chunkWithSize(std::string_view id, uint32_t declaredSize, const Bytes& data);
  // Bytes as they are, outside any chunk structure.
  RiffBuilder& raw(const Bytes& data);

  // The position the next byte goes to, and a 32-bit value written over bytes already there.
  size_t position() const { return bytes_.size(); }
  void patchLe32(size_t offset, uint32_t value);
  // Open lists are left with their placeholder size (0xFFFFFFFF), as in a file cut short.
  const Bytes& bytes() const { return bytes_; }
  // Writes the bytes to a new file; false when that fails.
  bool save(const std::string& path) const;

 private:
  RiffBuilder& open(std::string_view id, std::string_view type);
  Bytes bytes_;
  std::vector<size_t> openSizeFields_;
};

// Writes bytes to a file; false when that fails.
bool writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

}  // namespace avitest
