#include "avi/odml_index.h"
#include "avi/avi_file.h"
#include "platform/file.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A file holding one standard index chunk "ix00" at position 16 with the given base offset and entries.
struct IndexEntry {
  uint32_t offset;
  uint32_t size;
};

std::vector<uint8_t> fileWithStandardIndex(uint64_t baseOffset, const std::vector<IndexEntry>& entries) {
  std::vector<uint8_t> bytes(16, 0);
  const size_t chunkSize = 24 + entries.size() * 8;
  bytes.resize(16 + 8 + chunkSize);
  uint8_t* chunk = bytes.data() + 16;
  std::memcpy(chunk, "ix00", 4);
  putLe32(chunk + 4, static_cast<uint32_t>(chunkSize));
  putLe16(chunk + 8, 2);  // longs per entry
  chunk[11] = avi::kIndexOfChunks;
  putLe32(chunk + 12, static_cast<uint32_t>(entries.size()));
  std::memcpy(chunk + 16, "00dc", 4);
  putLe64(chunk + 20, baseOffset);
  for (size_t i = 0; i < entries.size(); ++i) {
    putLe32(chunk + 32 + i * 8, entries[i].offset);
    putLe32(chunk + 36 + i * 8, entries[i].size);
  }
  return bytes;
}

}  // namespace

TEST(OpenDmlIndexWalker, PositionsNeverWrapPastTheTopOfTheRange) {
  const struct Case {
    uint64_t base;
    IndexEntry entry;
    int result;
    uint64_t position;
  } cases[] = {
      {0, {100, 10}, 1, 100},
      {UINT64_MAX - 1000, {100, 10}, 1, UINT64_MAX - 900},  // far beyond the file, but representable
      {UINT64_MAX - 7, {16, 4}, -1, 0},                     // the start wraps to 8
      {UINT64_MAX - 100, {0, 200}, -1, 0},                  // the end wraps
      {UINT64_MAX, {1, 0}, -1, 0},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string path = folder.file("index.bin");
    const std::vector<uint8_t> bytes = fileWithStandardIndex(c.base, {c.entry});
    {
      platform::UniqueFd out(platform::openFile(path, platform::OpenMode::WriteTruncate));
      ASSERT_TRUE(platform::writeFully(out.get(), bytes.data(), bytes.size()));
    }
    platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
    avi::SuperIndex index;
    index.chunkId = 0x63643030;
    index.entries.push_back({16, static_cast<uint32_t>(bytes.size() - 16), 1});
    avi::StandardIndexWalker walker(fd.get(), static_cast<int64_t>(bytes.size()), index);
    avi::IndexedChunk chunk;
    ASSERT_EQ(walker.next(chunk), c.result) << walker.error();
    if (c.result == 1) {
      EXPECT_EQ(chunk.dataPosition, c.position);
      EXPECT_EQ(walker.next(chunk), 0);
    } else {
      EXPECT_FALSE(walker.error().empty());
    }
  }
}
