/*
 * Checks the conversions between narrow and UTF-16 text and between text and numbers, then the
 * helpers that split, search, replace and lower-case. Each row of the parsing tables goes through
 * the narrow and the wide form, so both have to agree. The tests share no state but the process
 * locale.
 */
#include "support/text_convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

TEST(TextConv, NarrowWideRoundTripForEveryByte) {
  std::string all;
  // Byte 0 comes first, so a conversion that stopped at a terminator would give an empty string.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = toWide(all);
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(wide[b], static_cast<char16_t>(b));
  EXPECT_EQ(toNarrow(wide), all);
  // Narrowing keeps the low byte of a unit: 0x0141 becomes 0x41, "A", while 0x00E9 stays 0xE9.
  EXPECT_EQ(toNarrow(u"\u0041\u0141\u00e9"), std::string("AA\xe9"));
}

struct IntCase {
  const char* text;
  int32_t value;
};

// A sign counts only when a digit follows directly, so "- 5" gives 0. 2147483648, one above the
// largest value, is clamped to 2147483647 and does not wrap.
TEST(TextConv, StringToIntFollowsAtoiAndSaturates) {
  const IntCase cases[] = {
      {"42", 42},
      {"  42xyz", 42},
      {"\t\n-17", -17},
      {"+8", 8},
      {"", 0},
      {"abc", 0},
      {"12ab", 12},
      {"- 5", 0},
      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"2147483648", std::numeric_limits<int32_t>::max()},
      {"99999999999999999999", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringToInt(c.text), c.value) << c.text;
    // The long form is held to the same 32-bit limits, whatever the width of the platform's long.
    EXPECT_EQ(stringToLong(c.text), c.value) << c.text;
    EXPECT_EQ(wstringToInt(toWide(c.text)), c.value) << c.text;
  }
}

struct DoubleCase {
  const char* text;
  double value;
};

// Hexadecimal is not read: "0x10" gives 0 because parsing stops at the x. An exponent without
// digits is dropped, so "1e+" is 1.
TEST(TextConv, StringToDoubleFollowsAtofWithoutInfOrNan) {
  const DoubleCase cases[] = {
      {"29.97", 29.97},
      {"1e3", 1000.0},
      {"  -2.5e-1x", -0.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"", 0.0},
      {"abc", 0.0},
      {".", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"-infinity", 0.0},
      {"0x10", 0.0},
      {"1e999", std::numeric_limits<double>::max()},
      {"-1e999", -std::numeric_limits<double>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stringToDouble(c.text), c.value) << c.text;
    EXPECT_EQ(wstringToDouble(toWide(c.text)), c.value) << c.text;
  }
}

TEST(TextConv, NumbersToText) {
  EXPECT_EQ(intToString(-5), "-5");
  EXPECT_EQ(intToString(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(longToString(123), "123");
  EXPECT_EQ(doubleToString(25), "25.000000");
  EXPECT_EQ(doubleToString(29.97), "29.970000");
  EXPECT_EQ(doubleToString(0.5), "0.500000");
  EXPECT_EQ(doubleToString(-0.0000004), "-0.000000");
  EXPECT_EQ(doubleToString(1e20), "100000000000000000000.000000");
  // The largest double has 309 digits before the point; the point and six decimals add 7.
  EXPECT_EQ(doubleToString(std::numeric_limits<double>::max()).size(), 309u + 7u);
  EXPECT_EQ(intToWString(7), u"7");
  EXPECT_EQ(doubleToWString(1.25), u"1.250000");
}

TEST(TextConv, NumbersIgnoreTheProcessLocale) {
  // A locale with a decimal comma must change nothing; skip when none is installed.
  const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* name : names)
    if (std::setlocale(LC_NUMERIC, name)) {
      chosen = name;
      break;
    }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(doubleToString(29.97), "29.970000");
  EXPECT_EQ(stringToDouble("29.97"), 29.97);
  // The locale belongs to the whole process, so later tests would otherwise run with the comma.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(TextConv, SplitFollowsWcstokRules) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(splitWString(u"a,,b,", u","), (V{u"a", u"b"}));
  EXPECT_EQ(splitWString(u",,a b;c", u", ;"), (V{u"a", u"b", u"c"}));
  EXPECT_EQ(splitWString(u"", u","), V{});
  EXPECT_EQ(splitWString(u",,,", u","), V{});
  EXPECT_EQ(splitWString(u"a,b", u""), (V{u"a,b"}));
}

TEST(TextConv, FindWString) {
  EXPECT_EQ(findWString(u"abcabc", u"ca"), 2u);
  EXPECT_EQ(findWString(u"abc", u""), kNoPosition);
  EXPECT_EQ(findWString(u"", u"a"), kNoPosition);
  EXPECT_EQ(findWString(u"abc", u"x"), kNoPosition);
  EXPECT_EQ(findWString(u"abc", u"abc"), 0u);
}

TEST(TextConv, ReplaceAllContinuesAfterTheInsertedText) {
  EXPECT_EQ(replaceAll(u"a&lt;b", u"&lt;", u"<"), u"a<b");
  EXPECT_EQ(replaceAll(u"abc", u"x", u"y"), u"abc");
  // The scan goes on after the inserted "&", at "amp;", so the result is not decoded a second
  // time.
  EXPECT_EQ(replaceAll(u"&amp;amp;", u"&amp;", u"&"), u"&amp;");
  // A replacement that contains the searched text terminates.
  EXPECT_EQ(replaceAll(u"a&b&", u"&", u"&amp;"), u"a&amp;b&amp;");
  EXPECT_EQ(replaceAll(u"aaa", u"", u"b"), u"aaa");
}

TEST(TextConv, ToLowerChangesAsciiCapitalsOnly) {
  // "[" and "@" stand right next to Z and A in ASCII, so a range one too wide would change them.
  EXPECT_EQ(toLowerWString(u"ABC xyz \u00c9\u0100[@"), u"abc xyz \u00c9\u0100[@");
}
