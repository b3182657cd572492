/*
 * Checks the UTF-8 encoder and decoder, first with tables of fixed vectors and tight capacities,
 * then on random text against an encoder built on iconv, and last through the string forms. The
 * buffer functions return the number of units written, or -1 when the input is malformed or the
 * output does not fit. In the random test, randomUnits makes the text, referenceEncode works out
 * the expected bytes or finds that there are none, and the encoded bytes are decoded again to give
 * back the text.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The capacity counts bytes, and so does the result, which includes the three bytes of the mark
// when one is written.
struct EncodeCase {
  std::u16string units;
  bool withMark;
  uint32_t capacity;
  int32_t result;
  Bytes bytes;  // expected output when result >= 0
};

// Surrogates are treated unevenly: a high one without its low half fails the whole call, while a
// lone low one is encoded like any three-byte character. The pair D83D DE00 stands for U+1F600 and
// needs four bytes, so a capacity of 3 gives -1.
TEST(Utf8Codec, EncodeVectors) {
  const EncodeCase cases[] = {
      {u"", true, 16, 3, {0xEF, 0xBB, 0xBF}},
      {u"", true, 2, -1, {}},
      {u"", false, 0, 0, {}},
      {u"A", false, 1, 1, {0x41}},
      {u"\u00e9", false, 16, 2, {0xC3, 0xA9}},
      {u"\u20ac", false, 16, 3, {0xE2, 0x82, 0xAC}},
      {u"\u20ac", false, 3, 3, {0xE2, 0x82, 0xAC}},
      {u"\u20ac", false, 2, -1, {}},
      {u"\u20ac", true, 6, 6, {0xEF, 0xBB, 0xBF, 0xE2, 0x82, 0xAC}},
      {u"\u20ac", true, 5, -1, {}},
      {{0xD83D, 0xDE00}, false, 4, 4, {0xF0, 0x9F, 0x98, 0x80}},
      {{0xD83D, 0xDE00}, false, 3, -1, {}},
      {{0xD800}, false, 16, -1, {}},
      {{0xD800, 0x0041}, false, 16, -1, {}},
      {{0xDC00}, false, 16, 3, {0xED, 0xB0, 0x80}},
      {{0x0000}, false, 16, 1, {0x00}},
      {{0xFFFF}, false, 16, 3, {0xEF, 0xBF, 0xBF}},
      {{0xDBFF, 0xDFFF}, false, 16, 4, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // One byte beyond the stated capacity holds 0xCC as a guard; a write past the end would change
    // it.
    Bytes out(c.capacity + 1, 0xCC);
    const int32_t n =
        encodeUtf8(c.units.data(), static_cast<uint32_t>(c.units.size()), out.data(), c.capacity, c.withMark);
    EXPECT_EQ(n, c.result) << "case " << i;
    // With a result of -1, begin() + n would point before the buffer, so the bytes are compared on
    // success only.
    if (c.result >= 0) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.bytes) << "case " << i;
    }
    EXPECT_EQ(out[c.capacity], 0xCC) << "case " << i << ": wrote past the capacity";
    EXPECT_EQ(utf16ToUtf8(c.units.data(), static_cast<uint32_t>(c.units.size()), out.data(), c.capacity, c.withMark),
              c.result);
    EXPECT_EQ(wstringToUtf8(c.units.data(), static_cast<uint32_t>(c.units.size()), out.data(), c.capacity, c.withMark),
              c.result);
  }
}

// Here the capacity counts UTF-16 units, so a four-byte character needs room for two. A leading
// mark is reported through the flag and does not count in the result.
struct DecodeCase {
  Bytes bytes;
  uint32_t capacity;
  int32_t result;
  bool mark;
  std::u16string units;
};

// F4 90 80 80 would be U+110000, one past the last code point, and is refused; C3 41 fails because
// 41 is no continuation byte.
TEST(Utf8Codec, DecodeVectors) {
  const DecodeCase cases[] = {
      {{0xEF, 0xBB, 0xBF}, 4, 0, true, u""},
      {{0xEF, 0xBB}, 4, -1, false, u""},
      {{}, 4, 0, false, u""},
      {{0xF0, 0x9F, 0x98, 0x80}, 1, -1, false, u""},
      {{0xF0, 0x9F, 0x98, 0x80}, 2, 2, false, {0xD83D, 0xDE00}},
      {{0xF4, 0x90, 0x80, 0x80}, 4, -1, false, u""},
      {{0x80}, 4, -1, false, u""},
      {{0xC3, 0x41}, 4, -1, false, u""},
      {{0xF8, 0x80, 0x80, 0x80, 0x80}, 8, -1, false, u""},
      {{0xC3, 0xA9}, 1, 1, false, u"\u00e9"},
      {{0x41, 0x42}, 1, -1, false, u""},
      {{0xEF, 0xBB, 0xBF, 0x41}, 1, 1, true, u"A"},
      {{0xC0, 0x80}, 4, 1, false, {0x0000}},        // overlong forms are accepted
      {{0xED, 0xA0, 0x80}, 4, 1, false, {0xD800}},  // so are encoded surrogates
      {{0x41, 0x00, 0x42}, 4, 3, false, {0x41, 0x00, 0x42}},
      {{0xE2, 0x82}, 4, -1, false, u""},
      {{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}, 4, 1, true, {0xFEFF}},  // only the first mark is skipped
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    std::u16string out(c.capacity + 1, u'\xCCCC');
    // Starting from the opposite of the expected flag proves that the decoder sets it in each
    // case, failures included.
    bool mark = !c.mark;
    const int32_t n = decodeUtf8(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), out.data(), c.capacity, &mark);
    EXPECT_EQ(n, c.result) << "case " << i;
    EXPECT_EQ(mark, c.mark) << "case " << i;
    if (c.result >= 0) {
      EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), c.units) << "case " << i;
    }
    EXPECT_EQ(out[c.capacity], u'\xCCCC') << "case " << i << ": wrote past the capacity";
  }
}

TEST(Utf8Codec, DecodeToBufferLeavesOutputUntouchedOnFailure) {
  // Two good letters stand before the stray continuation byte, so a decoder that wrote while it
  // read would leave "AB" behind.
  const Bytes bad = {0x41, 0x42, 0x80};
  std::u16string out(8, u'#');
  EXPECT_EQ(decodeUtf8ToBuffer(bad.data(), 3, out.data(), 8, nullptr), -1);
  EXPECT_EQ(out, std::u16string(8, u'#'));
  const Bytes good = {0x41, 0x42};
  EXPECT_EQ(decodeUtf8ToBuffer(good.data(), 2, out.data(), 8, nullptr), 2);
  // The "#" after the two letters shows that no terminator is appended.
  EXPECT_EQ(out.substr(0, 3), u"AB#");
}

// Random UTF-16 with characters of every length and lone surrogates of both kinds.
std::u16string randomUnits(std::mt19937& rng, size_t length) {
  std::u16string text;
  std::uniform_int_distribution<int> kind(0, 9);
  // The length is a minimum: a surrogate pair added at the last step makes the text one unit
  // longer. Kind 9 often adds nothing, and the loop just draws again.
  while (text.size() < length) {
    switch (kind(rng)) {
      case 0:
      case 1:
      case 2:
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0, 0x7F)(rng));
        break;
      case 3:
      case 4:
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0x80, 0x7FF)(rng));
        break;
      case 5:
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0x800, 0xD7FF)(rng));
        break;
      case 6:
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0xE000, 0xFFFF)(rng));
        break;
      case 7: {
        // Splits a code point into its pair: for 0x1F600 the offset is 0xF600, whose upper bits
        // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        const uint32_t cp = std::uniform_int_distribution<uint32_t>(0x10000, 0x10FFFF)(rng);
        text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        break;
      }
      case 8:
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0xDC00, 0xDFFF)(rng));
        break;
      case 9:
        // One unpaired high surrogate makes the whole text fail, so they are kept rare, about one
        // draw in 80; otherwise few texts would be left to compare byte by byte.
        if (std::uniform_int_distribution<int>(0, 7)(rng) == 0)
          text += static_cast<char16_t>(std::uniform_int_distribution<int>(0xD800, 0xDBFF)(rng));
        break;
    }
  }
  return text;
}

// glibc's iconv as the independent encoder of well-formed UTF-16.
Bytes iconvEncode(const std::u16string& units) {
  // Naming the byte order makes iconv treat a leading U+FEFF as a character, not as a mark. The
  // units are passed as they lie in memory, which requires a little-endian machine.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  // A UTF-16 unit needs at most three bytes, so this always fits; the extra 4 keep the buffer from
  // being empty for an empty run.
  Bytes out(units.size() * 4 + 4);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char* outPtr = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1));
  // iconv lowers outLeft by what it writes, so the difference is the length of the output.
  out.resize(out.size() - outLeft);
  return out;
}

// The expected encoding: well-formed runs through iconv, each lone low surrogate as its three-byte form;
// an unpaired high surrogate anywhere makes the whole text fail.
std::optional<Bytes> referenceEncode(const std::u16string& text) {
  Bytes expected;
  std::u16string run;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      run += u;
      // Takes the low half along with the high one, so that the next pass does not see it as a
      // lone surrogate.
      run += text[++i];
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // The run goes out first to keep the order of the text; iconv would refuse the lone
      // surrogate itself.
      const Bytes piece = iconvEncode(run);
      expected.insert(expected.end(), piece.begin(), piece.end());
      run.clear();
      // For 0xDC00 these three lines give ED B0 80, the same bytes as in the encode table.
      expected.push_back(static_cast<uint8_t>(0xE0 | (u >> 12)));
      expected.push_back(static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)));
      expected.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
    } else {
      run += u;
    }
  }
  const Bytes piece = iconvEncode(run);
  expected.insert(expected.end(), piece.begin(), piece.end());
  return expected;
}

TEST(Utf8Codec, MatchesIndependentEncoderOnRandomText) {
  std::mt19937 rng(20261217);
  int failures = 0, successes = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = randomUnits(rng, std::uniform_int_distribution<size_t>(0, 64)(rng));
    // The buffer is larger than any text needs, so -1 can only mean an unpaired high surrogate.
    Bytes out(text.size() * 4 + 3);
    const int32_t n = encodeUtf8(text.data(), static_cast<uint32_t>(text.size()), out.data(),
                                 static_cast<uint32_t>(out.size()), false);
    const std::optional<Bytes> expected = referenceEncode(text);
    if (!expected) {
      EXPECT_EQ(n, -1) << "round " << round;
      ++failures;
      continue;
    }
    ++successes;
    // Stops the test on a mismatch, because n is used below as an offset and a length.
    ASSERT_EQ(n, static_cast<int32_t>(expected->size())) << "round " << round;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), *expected) << "round " << round;

    // The decoder gives the same units back, and an exact-fit capacity suffices while one less does not.
    std::u16string back(text.size(), u'\0');
    EXPECT_EQ(
        decodeUtf8(out.data(), static_cast<uint32_t>(n), back.data(), static_cast<uint32_t>(back.size()), nullptr),
        static_cast<int32_t>(text.size()));
    EXPECT_EQ(back, text) << "round " << round;
    // For an empty text, size() - 1 would wrap around to a huge capacity.
    if (!text.empty()) {
      EXPECT_EQ(decodeUtf8(out.data(), static_cast<uint32_t>(n), back.data(), static_cast<uint32_t>(text.size() - 1),
                           nullptr),
                -1);
      // This writes into out again, so it has to come after the decodes that read from it.
      EXPECT_EQ(
          encodeUtf8(text.data(), static_cast<uint32_t>(text.size()), out.data(), static_cast<uint32_t>(n - 1), false),
          -1);
    }
  }
  // Makes sure that the random texts reached both outcomes.
  EXPECT_GT(failures, 0);
  EXPECT_GT(successes, 0);
}

// A text that itself begins with U+FEFF survives a round trip only when written with the mark: without it, the
// reader takes the text's first character for the mark.
TEST(Utf8Codec, LeadingFeffRoundTripsWhenWrittenWithMark) {
  const std::u16string text = {0xFEFF, u'a'};
  Bytes bytes(text.size() * 3 + 3);
  const int32_t m = encodeUtf8(text.data(), static_cast<uint32_t>(text.size()), bytes.data(),
                               static_cast<uint32_t>(bytes.size()), true);
  // Three bytes for the mark, three for the text's own U+FEFF and one for the letter.
  ASSERT_EQ(m, 7);
  std::u16string again(text.size(), u'\0');
  bool mark = false;
  EXPECT_EQ(
      decodeUtf8(bytes.data(), static_cast<uint32_t>(m), again.data(), static_cast<uint32_t>(again.size()), &mark), 2);
  EXPECT_TRUE(mark);
  EXPECT_EQ(again, text);
}

TEST(Utf8Codec, StringFormsRoundTrip) {
  const std::u16string text = u"caf\u00e9 \U0001F600 \u20ac";
  const auto utf8 = encodeUtf8String(text);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(*utf8, "caf\xc3\xa9 \xf0\x9f\x98\x80 \xe2\x82\xac");
  EXPECT_EQ(decodeUtf8String(*utf8), text);
  // The literal is split because "\xbfa" would be read as a single hex escape.
  EXPECT_EQ(decodeUtf8String("\xef\xbb\xbf"
                             "a"),
            u"a");
  EXPECT_FALSE(encodeUtf8String(std::u16string(1, u'\xD800')));
  EXPECT_FALSE(decodeUtf8String("\x80"));
  // An empty text gives an empty string, not the empty optional that reports a failure.
  EXPECT_EQ(encodeUtf8String(u""), "");
}

}  // namespace
