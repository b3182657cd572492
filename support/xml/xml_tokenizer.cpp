/*
 * Cuts the loaded text into markup tokens, names, text runs and quoted values. Each read starts at
 * readPosition_ and moves only lookAhead_, so a caller can look at a token, leave it uncommitted
 * and read the same place again in another way. Most results are views into text_, and loading
 * another text ends their use. nextToken honours backslash escapes, while readUntil and readQuoted
 * search for their delimiter regardless of them.
 */
#include "support/xml/xml_tokenizer.h"

#include "support/xml/xml_markup.h"

using xml_markup::isWhitespace;

void XmlTokenizer::load(std::u16string newText) {
  text_ = std::move(newText);
  readPosition_ = 0;
  lookAhead_ = 0;
}

char16_t XmlTokenizer::peekChar() {
  if (readPosition_ >= text_.size()) {
    lookAhead_ = text_.size();
    return u'\0';
  }
  lookAhead_ = readPosition_ + 1;
  return text_[readPosition_];
}

std::u16string_view XmlTokenizer::readUntil(std::u16string_view delimiter) {
  const size_t found = text_.find(delimiter, readPosition_);
  // A missing delimiter is not reported here: the rest of the text is returned, and the caller
  // notices when the next token is not the one it expects.
  lookAhead_ = found == std::u16string::npos ? text_.size() : found;
  return std::u16string_view(text_).substr(readPosition_, lookAhead_ - readPosition_);
}

std::u16string_view XmlTokenizer::readTextRun() {
  size_t found = text_.find(u'<', readPosition_);
  while (found != std::u16string::npos && isEscaped(found)) found = text_.find(u'<', found + 1);
  lookAhead_ = found == std::u16string::npos ? text_.size() : found;
  return std::u16string_view(text_).substr(readPosition_, lookAhead_ - readPosition_);
}

std::optional<std::u16string_view> XmlTokenizer::readQuoted(char16_t quote) {
  // The read position must be on the opening quote, which is not checked. With "ab" starting at
  // position 4, closing is 7, the result is the 2 characters from 5, and lookAhead_ becomes 8.
  const size_t closing = text_.find(quote, readPosition_ + 1);
  if (readPosition_ >= text_.size() || closing == std::u16string::npos) return std::nullopt;
  lookAhead_ = closing + 1;
  return std::u16string_view(text_).substr(readPosition_ + 1, closing - readPosition_ - 1);
}

void XmlTokenizer::skipWhitespace() {
  while (lookAhead_ < text_.size() && isWhitespace(text_[lookAhead_])) ++lookAhead_;
}

// The position must lie inside the text. A lone "/", "-" or "]" is an ordinary character, so a-b
// stays one token.
bool XmlTokenizer::delimiterAt(size_t position) const {
  const char16_t* at = text_.data() + position;
  const size_t left = text_.size() - position;
  switch (*at) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'=':
    case u'<':  // also starts "</"
    case u'>':
      return true;
    case u'/':
      return left >= 2 && at[1] == u'>';
    case u'-':
      return left >= 3 && at[1] == u'-' && at[2] == u'>';
    case u']':
      return left >= 3 && at[1] == u']' && at[2] == u'>';
    default:
      return false;
  }
}

std::u16string_view XmlTokenizer::markupAt(size_t position) const {
  // Every markup token starts with one of these; most characters are ruled out here at once.
  if (position >= text_.size()) return {};
  switch (text_[position]) {
    case u'=':
    case u'<':
    case u'>':
    case u'/':
    case u'-':
    case u']':
      break;
    default:
      return {};
  }
  if (isEscaped(position)) return {};
  const std::u16string_view rest = std::u16string_view(text_).substr(position);
  for (const std::u16string_view token : xml_markup::kMarkupTokens) {
    if (rest.starts_with(token)) return token;
  }
  return {};
}

std::u16string_view XmlTokenizer::nextToken() {
  // Starting afresh from the read position makes repeated calls return the same token until one is
  // committed.
  lookAhead_ = readPosition_;
  skipWhitespace();
  std::u16string_view token = markupAt(lookAhead_);
  // If no delimiter follows, the token stays empty, just as at the end of the text.
  if (!token.empty()) {
    lookAhead_ += token.size();
  } else {
    // The nearest unescaped delimiter ends the token. A delimiter at the very start of the text never ends one.
    for (size_t i = lookAhead_; i < text_.size(); ++i) {
      if (i > 0 && delimiterAt(i) && !isEscaped(i)) {
        token = std::u16string_view(text_).substr(lookAhead_, i - lookAhead_);
        lookAhead_ = i;
        break;
      }
    }
  }
  // White space after the token is passed as well, so a commit lands on the next meaningful
  // character.
  skipWhitespace();
  return token;
}

std::u16string XmlTokenizer::removeEscapes(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash goes only when a delimiter follows it: a\=b becomes a=b, while c:\d and a
    // backslash at the end stay as they are.
    const bool escapesDelimiter =
        value[i] == u'\\' && i + 1 < value.size() &&
        (isWhitespace(value[i + 1]) || value[i + 1] == u'=' || value[i + 1] == u'<' || value[i + 1] == u'>');
    if (escapesDelimiter) ++i;
    out += value[i];
  }
  return out;
}

std::u16string XmlTokenizer::decodeEntities(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size();) {
    bool replaced = false;
    if (value[i] == u'&') {
      for (const xml_markup::Entity& entity : xml_markup::kEntities) {
        if (value.substr(i).starts_with(entity.reference)) {
          out += entity.character;
          i += entity.reference.size();
          replaced = true;
          break;
        }
      }
    }
    // Anything that is not one of the five references is copied as it stands, a bare "&" included.
    // Decoded characters are not scanned again, so &amp;lt; gives &lt; and not "<".
    if (!replaced) out += value[i++];
  }
  return out;
}
