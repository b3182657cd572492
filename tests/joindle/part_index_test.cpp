// The index entries of a part: kept in order whether they stay in memory or go on to the temporary file.
#include "joindle/output/part_index.h"
#include "joindle/error.h"
#include "joindle/sources/read_cache.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using joindle::PartEntry;
using joindle::PartIndex;

std::vector<uint32_t> offsets(const PartIndex& index) {
  std::vector<uint32_t> seen;
  index.forEach([&](const PartEntry& e) { seen.push_back(e.moviOffset); });
  return seen;
}

TEST(JoindlePartIndex, EntriesComeBackInOrderAcrossTheSpill) {
  for (size_t inMemory : {size_t{1}, size_t{3}, size_t{1000}}) {
    SCOPED_TRACE(inMemory);
    PartIndex index(inMemory);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 10; ++i) {
      index.add({0x63643030, i * 10, i, static_cast<uint16_t>(i % 3), static_cast<uint16_t>(i % 2)});
      expected.push_back(i * 10);
    }
    EXPECT_EQ(index.size(), 10u);
    EXPECT_EQ(offsets(index), expected);
    index.forEach([](const PartEntry& e) {
      EXPECT_EQ(e.size * 10, e.moviOffset);
      EXPECT_EQ(e.stream, e.size % 3);
      EXPECT_EQ(e.keyFrame, e.size % 2);
    });
    // A new part starts empty, and spills again from the start.
    index.clear();
    EXPECT_TRUE(index.empty());
    for (uint32_t i = 0; i < 4; ++i) index.add({0, 100 + i, 0, 0, 0});
    EXPECT_EQ(offsets(index), (std::vector<uint32_t>{100, 101, 102, 103}));
  }
}

// Reads inside the last block come from it; others read a new block; bytes the file does not hold are refused.
TEST(JoindleReadCache, ServesFromItsBlockAndRefusesWhatIsNotThere) {
  const std::string path = joindle_test::dataFile("audio/tone_1frame.mp3");
  const std::vector<uint8_t> bytes = joindle_test::readFile(path);
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  joindle::ReadCache cache(fd.get(), 64);
  for (uint64_t position : {0u, 10u, 63u, 300u, 5u, 400u}) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(17, bytes.size() - position));
    const uint8_t* got = cache.at(position, count, path);
    EXPECT_EQ(std::vector<uint8_t>(got, got + count),
              std::vector<uint8_t>(bytes.begin() + static_cast<long>(position),
                                   bytes.begin() + static_cast<long>(position + count)))
        << position;
  }
  const uint8_t* whole = cache.at(0, bytes.size(), path);  // larger than a block
  EXPECT_EQ(std::vector<uint8_t>(whole, whole + bytes.size()), bytes);
  EXPECT_THROW(cache.at(bytes.size() - 4, 8, path), joindle::JoindleError);
}

}  // namespace
