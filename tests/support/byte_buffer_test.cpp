/*
 * Checks how ByteBuffer keeps its size, capacity and contents in step, first in small fixed cases
 * and then against a vector model under random operations. append and setSize grow the block to
 * exactly the length needed, while allocate and reallocate set its length outright and cut the
 * size if it no longer fits. allocate gives a zeroed block and reallocate keeps the bytes in use.
 * The size may never exceed the capacity.
 */
#include "support/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> contents(const ByteBuffer& b) {
  // The data pointer can be null at size 0, so no range is built from it then.
  return b.getSize() == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>(b.getData(), b.getData() + b.getSize());
}

TEST(ByteBuffer, NewBufferIsEmpty) {
  ByteBuffer b;
  EXPECT_EQ(b.getData(), nullptr);
  EXPECT_EQ(b.getSize(), 0u);
  EXPECT_EQ(b.getCapacity(), 0u);
  b.append("x", 0);
  EXPECT_EQ(b.getSize(), 0u);
  EXPECT_EQ(b.clear(), 0);
}

TEST(ByteBuffer, GrowthIsExact) {
  ByteBuffer b;
  b.append("abcd", 4);
  EXPECT_EQ(b.getCapacity(), 4u);
  // One byte more gives 5, not a doubled 8, so a caller adding many small pieces should allocate
  // first.
  b.append("e", 1);
  EXPECT_EQ(b.getCapacity(), 5u);
  EXPECT_EQ(contents(b), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
}

TEST(ByteBuffer, GapAtTheFrontReadsAsZero) {
  ByteBuffer b;
  ASSERT_EQ(b.allocate(3000), 0);
  b.setSize(12);
  // append writes at the current size, not at the start of the block: bytes 12 to 15, with the 12
  // before them still zero.
  b.append("WXYZ", 4);
  ASSERT_EQ(b.getSize(), 16u);
  EXPECT_EQ(b.getCapacity(), 3000u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b.getData()[i], 0) << i;
  EXPECT_EQ(std::memcmp(b.getData() + 12, "WXYZ", 4), 0);
}

TEST(ByteBuffer, SizeNeverPassesTheBlock) {
  ByteBuffer b;
  b.setSize(100);  // grows the block: data and size always describe existing bytes
  EXPECT_GE(b.getCapacity(), 100u);
  for (uint32_t i = 0; i < b.getSize(); ++i) EXPECT_EQ(b.getData()[i], 0);
  b.append("ab", 2);
  EXPECT_EQ(b.getSize(), 102u);
  b.allocate(10);  // a smaller block cuts the size
  EXPECT_EQ(b.getSize(), 10u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(b.getData()[i], 0);
  b.append("abc", 3);
  ASSERT_EQ(b.reallocate(2), 0);
  EXPECT_EQ(b.getSize(), 2u);
}

TEST(ByteBuffer, ImpossibleGrowthThrowsAndKeepsTheContents) {
  ByteBuffer b;
  b.append("abc", 3);
  // 3 + UINT32_MAX wraps to 2 in 32 bits, which would seem to fit the block of 3. The sum must be
  // refused before a byte is copied.
  EXPECT_THROW(b.append("x", UINT32_MAX), std::bad_alloc);
  EXPECT_EQ(contents(b), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

// Model-based: every operation applied to the buffer and to a model of its block (a vector as long as the
// capacity) and size; the bytes in use are compared after each step.
TEST(ByteBuffer, MatchesVectorModelUnderRandomOperations) {
  // The fixed seed repeats the same steps on each run, so the run and step in a failure message
  // can be found again.
  std::mt19937 rng(42);
  for (int run = 0; run < 50; ++run) {
    ByteBuffer b;
    std::vector<uint8_t> block;
    uint32_t size = 0;
    // The model's block only grows here. Lowering the size and raising it again therefore brings
    // the old bytes back, not zeros.
    auto growTo = [&](uint32_t n) {
      if (n > block.size()) block.resize(n, 0);
    };
    for (int step = 0; step < 300; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      const uint32_t n = std::uniform_int_distribution<uint32_t>(0, 5000)(rng);
      if (op <= 5) {
        std::vector<uint8_t> bytes(n % 701);
        for (auto& x : bytes) x = static_cast<uint8_t>(rng());
        b.append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        growTo(size + static_cast<uint32_t>(bytes.size()));
        // The copy must come after growTo, which makes room and may move the vector's storage.
        std::copy(bytes.begin(), bytes.end(), block.begin() + size);
        size += static_cast<uint32_t>(bytes.size());
      } else if (op == 6) {
        b.setSize(n);
        growTo(n);
        size = n;
      } else if (op == 7) {
        ASSERT_EQ(b.allocate(n), 0);
        block.assign(n, 0);
        size = std::min(size, n);
      } else if (op == 8) {
        ASSERT_EQ(b.reallocate(n), 0);
        std::vector<uint8_t> fresh(n, 0);
        size = std::min(size, n);
        // Only the bytes in use are carried over; the rest of the new block is zero, even where
        // the old block held stale bytes.
        std::copy(block.begin(), block.begin() + size, fresh.begin());
        block = std::move(fresh);
      } else {
        b.clear();
        block.clear();
        size = 0;
      }
      ASSERT_EQ(contents(b), std::vector<uint8_t>(block.begin(), block.begin() + size))
          << "run " << run << " step " << step << " op " << op;
      ASSERT_EQ(b.getCapacity(), block.size());
      ASSERT_LE(b.getSize(), b.getCapacity());
    }
  }
}

}  // namespace
