/*
 * Converts between bytes and UTF-16 for subtitle files. decodeSubtitleText picks the decoder: a
 * byte-order mark decides first, then a check of the whole input as UTF-8, and only then the
 * chosen character set. The UTF-8 check and the UTF-8 decoder share nextCodePoint, so they agree
 * on what is malformed; the first stops there, the second puts in a replacement character and goes
 * on.
 */
#include "gui/core/text_decoding.h"

#include "gui/core/charsets.h"
#include "gui/core/gui_error.h"

#include <cerrno>
#include <vector>

#include <iconv.h>

namespace rendsy::core {

namespace {

// Decodes one UTF-8 sequence at `i`; false for a malformed one. Advances `i` past what it took.
bool nextCodePoint(std::string_view bytes, size_t& i, uint32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(bytes[i]);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  // A sequence cut off by the end of the input is malformed. On this and every other failure `i`
  // stays at the lead byte, so the caller must advance or stop.
  if (i + length > bytes.size()) return false;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 AF would decode to 0x2F, which is below the 0x80 a
  // two-byte sequence must reach.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
  i += length;
  return true;
}

void appendUtf16(std::u16string& out, uint32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

std::u16string decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // Stops before a single byte left over at the end, which is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<uint8_t>(bytes[i]);
    const auto second = static_cast<uint8_t>(bytes[i + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  return out;
}

std::u16string decodeCodePage(std::string_view bytes, const Charset& charset) {
  std::u16string out;
  if (charset.codePage.empty()) {
    // Without a code page name no converter is opened; each byte is shifted into the private use
    // area, so 0x41 becomes U+F041.
    for (char byte : bytes) out.push_back(static_cast<char16_t>(0xF000 + static_cast<uint8_t>(byte)));
    return out;
  }
  const std::string name(charset.codePage);
  iconv_t converter = ::iconv_open("UTF-16LE", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1))
    throw GuiError("No converter for the code page " + name + " of the character set " + std::string(charset.entry));
  std::vector<char> output(bytes.size() * 4 + 16);
  std::string input(bytes);
  char* in = input.data();
  size_t inLeft = input.size();
  char* outPointer = output.data();
  size_t outLeft = output.size();
  while (inLeft > 0) {
    // iconv advances the pointers and counts even when it fails, so `in` then stands at the byte
    // that stopped it and the next round resumes after that byte. Success means all input was
    // taken. A full output buffer ends the loop with what has been converted so far.
    if (::iconv(converter, &in, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;
    // A byte the code page does not define becomes the replacement character, and reading goes on.
    ++in;
    --inLeft;
    if (outLeft >= 2) {
      *outPointer++ = static_cast<char>(0xFD);
      *outPointer++ = static_cast<char>(0xFF);
      outLeft -= 2;
    }
  }
  ::iconv_close(converter);
  // The unused tail of the buffer is left out; false matches the little-endian form asked of
  // iconv.
  return decodeUtf16(std::string_view(output.data(), output.size() - outLeft), false);
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  uint32_t codePoint = 0;
  for (size_t i = 0; i < bytes.size();)
    if (!nextCodePoint(bytes, i, codePoint)) return false;
  return true;
}

std::u16string utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  uint32_t codePoint = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (nextCodePoint(bytes, i, codePoint)) {
      appendUtf16(out, codePoint);
    } else {
      // Skipping just one byte lets a valid character right after a broken lead byte still be
      // decoded.
      out.push_back(u'\uFFFD');
      ++i;
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A high surrogate counts only with a low one behind it: D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = U+1F600. An unpaired half becomes U+FFFD, since UTF-8 has no form for it.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string decodeSubtitleText(std::string_view bytes, int32_t charsetIndex) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return utf8ToUtf16(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return decodeUtf16(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return decodeUtf16(bytes.substr(2), true);
  // Plain ASCII ends here too, so the charset index matters only for unmarked bytes that fail this
  // test.
  if (isValidUtf8(bytes)) return utf8ToUtf16(bytes);
  return decodeCodePage(bytes, charsetAt(charsetIndex));
}

}  // namespace rendsy::core
