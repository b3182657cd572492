/*
 * Finds the 32-bit fields of a well-formed AVI file that are worth damaging, and overwrites one of
 * them on request. standardAviDamage walks down from the RIFF root to the headers, the movie list
 * and the index, ties the second video chunk to its idx1 entry, and gives up with an empty list as
 * soon as a part is missing. Each case it returns carries an absolute file position, which
 * withDamage applies to its own copy of the same bytes.
 */
#include "tests/common/damaged_avi.h"

#include "tests/common/riff_tree.h"

#include <algorithm>
#include <optional>

namespace avitest {

namespace {

// The first child of the list at `list` (its header) with this id, or this list type when the id is "LIST".
std::optional<RiffChunkAt> childOf(const Bytes& file, const RiffChunkAt& list, const std::string& id,
                                   const std::string& type = {}) {
  // A list may declare more than the file holds, so its end is cut to the file size. Its children
  // begin 12 bytes in, after the id, size and type.
  const uint64_t end = std::min<uint64_t>(file.size(), list.position + 8 + list.size);
  for (const RiffChunkAt& child : riffChunksBetween(file, list.position + 12, end)) {
    if (child.id == id && (type.empty() || child.type == type)) return child;
  }
  return std::nullopt;
}

// Accepts two digits followed by "dc" or "db", such as "00dc" or "01db".
bool isVideoChunkId(const std::string& id) {
  return id.size() == 4 && id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9' && id[2] == 'd' &&
         (id[3] == 'c' || id[3] == 'b');
}

}  // namespace

std::vector<AviDamage> standardAviDamage(const Bytes& file) {
  if (file.size() < 12) return {};
  // The root is made from the real file size, not read from the file; the length check above keeps
  // the subtraction from wrapping.
  const RiffChunkAt riff{"RIFF", "AVI ", 0, static_cast<uint32_t>(file.size() - 8)};
  const auto headers = childOf(file, riff, "LIST", "hdrl");
  const auto movie = childOf(file, riff, "LIST", "movi");
  const auto index = childOf(file, riff, "idx1");
  if (!headers || !movie || !index) return {};
  const auto mainHeader = childOf(file, *headers, "avih");
  const auto streamList = childOf(file, *headers, "LIST", "strl");
  const auto streamHeader = streamList ? childOf(file, *streamList, "strh") : std::nullopt;
  if (!mainHeader || !streamHeader) return {};

  // The second video chunk of the movie list, and its idx1 entry (entries give offsets from the "movi" FourCC).
  std::optional<RiffChunkAt> chunk;
  int videoChunks = 0;
  for (const RiffChunkAt& child : riffChunksBetween(file, movie->position + 12, movie->position + 8 + movie->size)) {
    if (isVideoChunkId(child.id) && ++videoChunks == 2) {
      chunk = child;
      break;
    }
  }
  if (!chunk) return {};
  std::optional<uint64_t> entry;
  for (uint64_t at = index->position + 8; at + 16 <= index->position + 8 + index->size; at += 16) {
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i) offset |= uint32_t{file[at + 8 + i]} << (8 * i);
    // With the movie list at 1000 its FourCC is at 1008, so a chunk at 2000 has an entry offset of
    // 992.
    if (movie->position + 8 + offset == chunk->position) entry = at;
  }
  if (!entry) return {};

  using Field = AviDamage::Field;
  std::vector<AviDamage> cases;
  const uint32_t beyondFile = static_cast<uint32_t>(file.size() + 1);
  for (uint32_t size : {0xFFFFFFFFu, 0x7FFFFFF0u, beyondFile}) {
    const std::string value = std::to_string(size);
    cases.push_back({"chunk header size " + value, Field::ChunkHeaderSize, chunk->position + 4, chunk->position, size});
    cases.push_back({"idx1 entry size " + value, Field::Idx1EntrySize, *entry + 12, chunk->position, size});
  }
  // The 8 skips the chunk's id and size. The length is at byte 32 of the strh data; the stream and
  // frame counts are at bytes 24 and 16 of the avih data.
  cases.push_back({"stream length 2^31", Field::Count, streamHeader->position + 8 + 32, 0, 0x80000000u});
  cases.push_back({"main header stream count 2^31", Field::Count, mainHeader->position + 8 + 24, 0, 0x80000000u});
  cases.push_back({"main header frame count 2^31", Field::Count, mainHeader->position + 8 + 16, 0, 0x80000000u});
  return cases;
}

Bytes withDamage(Bytes file, const AviDamage& damage) {
  // Written low byte first; all four bytes must lie inside the file.
  for (int i = 0; i < 4; ++i) file[damage.position + i] = static_cast<uint8_t>(damage.value >> (8 * i));
  return file;
}

}  // namespace avitest
