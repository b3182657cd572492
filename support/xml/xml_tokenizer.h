#pragma once
// The reading side of the XML dialect: a cursor over the whole decoded text. Every reading operation starts at
// the read position and leaves its end in the look-ahead position; only commit (and load) move the read
// position, so a token the parser does not commit is read again by the next call.
//
// A backslash escapes the markup or delimiter right after it. Every operation scans forward once from where it
// starts and stops at the first match, so reading a whole document is linear in its length.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class XmlTokenizer {
 public:
  // Takes the text and starts at its beginning.
  void load(std::u16string newText);
  void commit() { readPosition_ = lookAhead_; }

  // The character at the read position (NUL at the end); the look-ahead moves past it.
  char16_t peekChar();
  // The text from the read position up to the first `delimiter`, or to the end when there is none; the
  // look-ahead stops at the delimiter.
  std::u16string_view readUntil(std::u16string_view delimiter);
  // The text from the read position up to the next "<" that no backslash escapes, or to the end. Called where a
  // token that is not markup starts, it always reads at least that token.
  std::u16string_view readTextRun();
  // With the read position at `quote`: the text up to the next `quote`, taken as it stands (a backslash is an
  // ordinary character there); the look-ahead moves past the closing quote. Nothing when the text ends first.
  std::optional<std::u16string_view> readQuoted(char16_t quote);
  // The next token after white space: a markup token, or the text up to the nearest delimiter that no backslash
  // escapes (space, TAB, CR, LF, "=", "<", ">", "/>", "-->", "]]>"; escaping backslashes stay in the token).
  // Empty when no delimiter follows. White space after the token is passed over as well.
  std::u16string_view nextToken();
  // Moves the look-ahead over spaces, TABs, CRs and LFs.
  void skipWhitespace();

  // Drops each backslash that stands before a space, TAB, CR, LF, "=", "<" or ">", keeping that character.
  static std::u16string removeEscapes(std::u16string_view value);
  // Replaces "&amp;", "&apos;", "&gt;", "&lt;" and "&quot;" in one pass from left to right; a replaced character
  // is not read again, and any other "&" stays as written.
  static std::u16string decodeEntities(std::u16string_view value);

 private:
  bool isEscaped(size_t position) const { return position > 0 && text_[position - 1] == u'\\'; }
  bool delimiterAt(size_t position) const;
  // The markup token that starts at `position` unescaped, or an empty view.
  std::u16string_view markupAt(size_t position) const;

  std::u16string text_;
  size_t readPosition_ = 0;
  size_t lookAhead_ = 0;
};
