/*
 * Checks the conversions between four-character ids, their 32-bit values, and the stream number
 * and kind that a chunk id carries. An id is normally two digits and a two-letter suffix; the
 * swapped form has the suffix first and is read only on request, except for "ix", which is taken
 * on either side. makeChunkId goes from numbers to an id, while chunkKind and chunkStreamNumber go
 * back, so their tables have to agree on the kinds 1 to 8.
 */
#include "avi/fourcc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint32_t id(const char* text) { return fourccFromChars(text); }

std::string text(uint32_t value) {
  char out[5];
  fourccToString(value, out);
  // The length is given, so a zero byte within an id would show up in a comparison and not cut the
  // text short.
  return std::string(out, 4);
}

}  // namespace

TEST(AviChunkId, FourccTextRoundTrip) {
  // The first character is the lowest byte: 'R' is 0x52.
  EXPECT_EQ(id("RIFF"), 0x46464952u);
  EXPECT_EQ(text(id("00sb")), "00sb");
  // Filled beforehand, so the terminator checked below must come from the call.
  char out[5] = {'x', 'x', 'x', 'x', 'x'};
  fourccToString(id("abcd"), out);
  EXPECT_EQ(out[4], '\0');
}

TEST(AviChunkId, FourccEqualIgnoresTheCaseOfLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {
      {"xvid", "XVID", 1}, {"ab1c", "AB1C", 1}, {"ab-c", "ab_c", 0}, {"PMSB", "pmsb", 1},
      {"avih", "avih", 1}, {"[ab]", "{AB}", 0},  // '[' and '{' differ by the case bit but are no letters
      {"idx1", "idx2", 0}, {"AVI ", "avi ", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(fourccEqual(id(c.a), id(c.b)), c.equal) << c.a << " " << c.b;
}

TEST(AviChunkId, MakeChunkId) {
  struct Case {
    // Kinds 1 to 8 stand for wb, db, dc, dd, st, sb, ch and ix. 0 and 9 lie just outside and give
    // the value 0.
    int stream, kind, swapped;
    const char* expected;  // null for the value 0
  } cases[] = {
      {3, 6, 0, "03sb"}, {3, 8, 0, "03ix"}, {3, 8, 1, "ix03"},   {0, 9, 0, nullptr}, {0, 0, 0, nullptr},
      {0, 1, 0, "00wb"}, {1, 2, 0, "01db"}, {12, 3, 0, "12dc"},  {1, 4, 0, "01dd"},  {5, 5, 0, "05st"},
      {0, 6, 1, "sb00"}, {7, 7, 0, "07ch"}, {123, 6, 0, "123s"},  // three digits: cut to four characters
  };
  for (const Case& c : cases) {
    const uint32_t value = makeChunkId(c.stream, c.kind, c.swapped);
    if (c.expected) {
      EXPECT_EQ(text(value), c.expected) << c.stream << "/" << c.kind;
    } else {
      EXPECT_EQ(value, 0u) << c.stream << "/" << c.kind;
    }
  }
}

TEST(AviChunkId, ChunkKind) {
  struct Case {
    const char* chunk;
    // Needed for "sb00" but not for "ix03", which counts as kind 8 either way.
    int acceptSwapped;
    int kind;
  } cases[] = {
      {"00sb", 0, 6}, {"sb00", 0, 0}, {"sb00", 1, 6}, {"ix03", 0, 8}, {"03ix", 0, 8}, {"00dx", 1, 0},
      {"01wb", 0, 1}, {"01db", 0, 2}, {"02dc", 0, 3}, {"02dd", 0, 4}, {"03st", 0, 5}, {"04ch", 0, 7},
      {"dc00", 1, 3}, {"dx00", 1, 0}, {"JUNK", 1, 0}, {"00SB", 0, 0},  // suffixes are matched exactly
      {"ixix", 0, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(chunkKind(id(c.chunk), c.acceptSwapped), c.kind) << c.chunk;
}

TEST(AviChunkId, ChunkStreamNumber) {
  struct Case {
    const char* chunk;
    int acceptSwapped;
    // -1 where no two digits stand in the expected place, as in "1xdc", where just one of the two
    // is a digit.
    int number;
  } cases[] = {
      {"12wb", 0, 12}, {"wb12", 0, -1}, {"wb12", 1, 12}, {"ix07", 0, 7},  {"07ix", 0, 7},
      {"00dc", 1, 0},  {"99sb", 0, 99}, {"JUNK", 1, -1}, {"ixAB", 0, -1},  // "ix" not followed by digits
      {"sbix", 1, -1},                                                     // only one exchange is made
      {"1xdc", 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(chunkStreamNumber(id(c.chunk), c.acceptSwapped), c.number) << c.chunk;
}
