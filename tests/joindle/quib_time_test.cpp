// The time text of Quib subtitle packets.
#include "joindle/quib_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using joindle::quibStartMilliseconds;
using joindle::shiftQuibTimeText;

// Appends 26 bytes of 0x01 to the 27 characters of time text, which gives the 53 bytes of a Quib
// packet header; the filler is not zero, so a write past the text shows.
std::string packet(const std::string& timeText) { return timeText + std::string(26, '\x01'); }

TEST(JoindleQuibTime, StartTimeFromTheDigits) {
  struct Case {
    const char* text;
    int64_t ms;
  };
  // The third case reads 01:02:03.456 as 3600000 + 120000 + 3000 + 456 = 3723456 ms. Fields above
  // their clock range are not refused.
  const Case cases[] = {
      {"[00:00:01.000-00:00:03.500]", 1000},
      {"[01:02:03.456-01:02:04.000]", 3723456},
      {"[00:00:00:000-99:99:99:999]", 0},          // menu packets put ":" before the milliseconds
      {"[99:99:99:999-99:99:99:999]", 362439999},  // read digit by digit, as the checker reads them
  };
  for (const Case& c : cases) {
    const std::string p = packet(c.text);
    EXPECT_EQ(quibStartMilliseconds(reinterpret_cast<const uint8_t*>(p.data()), p.size()), c.ms) << c.text;
  }
  const std::string bad = packet("[0a:00:01.000-00:00:03.500]");
  EXPECT_FALSE(quibStartMilliseconds(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()));
  EXPECT_FALSE(quibStartMilliseconds(reinterpret_cast<const uint8_t*>(bad.data()), 26));
}

// Each end is shifted on its own: an end that is open or would no longer fit two hour digits stays
// as it was, while the start still moves.
TEST(JoindleQuibTime, ShiftKeepsSeparatorsAndOpenEnds) {
  struct Case {
    const char* before;
    int64_t offset;
    const char* after;
  };
  const Case cases[] = {
      {"[00:00:01.000-00:00:03.500]", 10000, "[00:00:11.000-00:00:13.500]"},
      {"[00:59:59.999-01:00:00.000]", 1, "[01:00:00.000-01:00:00.001]"},
      {"[00:00:00:000-99:99:99:999]", 2500, "[00:00:02:500-99:99:99:999]"},
      {"[98:00:00.000-99:59:59.000]", 3600000, "[99:00:00.000-99:59:59.000]"},  // the end would pass 99 hours
  };
  for (const Case& c : cases) {
    std::string p = packet(c.before);
    EXPECT_TRUE(shiftQuibTimeText(reinterpret_cast<uint8_t*>(p.data()), p.size(), c.offset));
    EXPECT_EQ(p.substr(0, 27), c.after);
    EXPECT_EQ(p.substr(27), std::string(26, '\x01'));
  }
  // This text also has 27 characters, so its form and not its length makes the shift fail, and a
  // failed shift must leave the bytes alone.
  std::string none = packet("no time text at all here...");
  EXPECT_FALSE(shiftQuibTimeText(reinterpret_cast<uint8_t*>(none.data()), none.size(), 1000));
  EXPECT_EQ(none.substr(0, 27), "no time text at all here...");
}

}  // namespace
