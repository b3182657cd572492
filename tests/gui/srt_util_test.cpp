/*
 * Checks the helpers for subtitle text: time stamps to milliseconds and back, milliseconds to
 * frame numbers, tests and field extraction on UTF-16 strings, and rounding. The tests call free
 * functions on fixed inputs and share no state.
 */
#include "gui/core/srt_util.h"
#include "gui/core/gui_error.h"

#include <gtest/gtest.h>

namespace {

using namespace rendsy::core;

TEST(SrtUtil, TimeTextsBothWays) {
  struct Case {
    const char* text;
    int64_t ms;
  };
  // 01:02:03,004 is 3,600,000 + 120,000 + 3,000 + 4 ms. Hours take at least two digits and grow
  // past 99 instead of wrapping.
  for (const Case& c : {Case{"00:00:00,000", 0}, Case{"01:02:03,004", 3'723'004}, Case{"00:00:00,999", 999},
                        Case{"23:59:59,999", 86'399'999}, Case{"100:00:00,000", 360'000'000}}) {
    EXPECT_EQ(srtTimeToMs(c.text), c.ms) << c.text;
    EXPECT_EQ(msToSrtTime(c.ms), c.text) << c.ms;
  }
  EXPECT_EQ(msToSrtTime(-1500), "-00:00:01,500");
}

TEST(SrtUtil, BadTimeTextsRaiseInsteadOfReadingPastTheEnd) {
  for (const char* text : {"", "1", "00:00", "00:00:01", "00:00:01,", "aa:00:01,000", "00:0x:01,000", "00:00:01,00"})
    EXPECT_THROW(srtTimeToMs(text), GuiError) << text;
}

TEST(SrtUtil, FrameTexts) {
  struct Case {
    const char* ms;
    double rate;
    const char* frame;
  };
  // The frame is ms * rate / 1000 cut down, not rounded, and padded to two digits: 999 at 25 gives
  // 24.975, so 24, and 34 at 29.97 gives 1.019, so 01.
  for (const Case& c : {Case{"999", 25, "24"}, Case{"40", 25, "01"}, Case{"39", 25, "00"}, Case{"000", 25, "00"},
                        Case{"33", 29.97, "00"}, Case{"34", 29.97, "01"}, Case{"999", 29.97, "29"},
                        Case{"500", 25, "12"}, Case{"250", 25, "06"}})
    EXPECT_EQ(msToFrameText(c.ms, c.rate), c.frame) << c.ms << " at " << c.rate;
  EXPECT_THROW(msToFrameText("1x0", 25), GuiError);
}

TEST(SrtUtil, TextTestsAndFields) {
  EXPECT_FALSE(isInteger(std::u16string()));
  EXPECT_FALSE(isInteger(u"  "));
  EXPECT_FALSE(isInteger(u"12a"));
  EXPECT_FALSE(isInteger(u"-"));
  EXPECT_TRUE(isInteger(u" 42\r"));
  EXPECT_TRUE(isInteger(u"-7"));
  EXPECT_FALSE(isInteger(u"12345678901")) << "does not fit a 32-bit number";
  EXPECT_TRUE(isBlank(u" \t\r"));
  EXPECT_FALSE(isBlank(u" x "));

  EXPECT_EQ(countOccurrences(u"\\N", u"one\\Ntwo\\Nthree"), 2);
  // Matches do not overlap: "aa" starts at three places in "aaaa" but counts twice.
  EXPECT_EQ(countOccurrences(u"aa", u"aaaa"), 2);
  EXPECT_EQ(countOccurrences(u"x", u"abc"), 0);

  // Fields count from 1, an empty field keeps its number, and a number past the last gives empty
  // text.
  EXPECT_EQ(extractField(3, u"a,b,,d", u","), u"");
  EXPECT_EQ(extractField(4, u"a,b,,d", u","), u"d");
  EXPECT_EQ(extractField(5, u"a,b,,d", u","), u"");
  EXPECT_EQ(extractField(1, u"a,b,,d", u","), u"a");
  // Each character of the last argument separates fields by itself.
  EXPECT_EQ(extractField(2, u"a;b,c", u",;"), u"b");
}

TEST(SrtUtil, RoundsHalvesToEven) {
  struct Case {
    double value;
    int32_t rounded;
  };
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{308.5, 308}, Case{309.5, 310}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{490.67, 491}, Case{1.49, 1}, Case{7.0, 7}})
    EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
