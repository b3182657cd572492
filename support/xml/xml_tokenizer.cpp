#include "support/xml/xml_tokenizer.h"

#include "support/xml/xml_markup.h"

using xml_markup::isWhitespace;

void XmlTokenizer::load(std::u16string newText) {
  text = std::move(newText);
  readPosition = 0;
  lookAhead = 0;
}

char16_t XmlTokenizer::peekChar() {
  if (readPosition >= text.size()) {
    lookAhead = text.size();
    return u'\0';
  }
  lookAhead = readPosition + 1;
  return text[readPosition];
}

std::u16string_view XmlTokenizer::readUntil(std::u16string_view delimiter) {
  const size_t found = text.find(delimiter, readPosition);
  lookAhead = found == std::u16string::npos ? text.size() : found;
  return std::u16string_view(text).substr(readPosition, lookAhead - readPosition);
}

std::u16string_view XmlTokenizer::readTextRun() {
  size_t found = text.find(u'<', readPosition);
  while (found != std::u16string::npos && isEscaped(found)) found = text.find(u'<', found + 1);
  lookAhead = found == std::u16string::npos ? text.size() : found;
  return std::u16string_view(text).substr(readPosition, lookAhead - readPosition);
}

std::optional<std::u16string_view> XmlTokenizer::readQuoted(char16_t quote) {
  const size_t closing = text.find(quote, readPosition + 1);
  if (readPosition >= text.size() || closing == std::u16string::npos) return std::nullopt;
  lookAhead = closing + 1;
  return std::u16string_view(text).substr(readPosition + 1, closing - readPosition - 1);
}

void XmlTokenizer::skipWhitespace() {
  while (lookAhead < text.size() && isWhitespace(text[lookAhead])) ++lookAhead;
}

bool XmlTokenizer::delimiterAt(size_t position) const {
  const char16_t* at = text.data() + position;
  const size_t left = text.size() - position;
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
  if (position >= text.size()) return {};
  switch (text[position]) {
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
  const std::u16string_view rest = std::u16string_view(text).substr(position);
  for (const std::u16string_view token : xml_markup::kMarkupTokens) {
    if (rest.starts_with(token)) return token;
  }
  return {};
}

std::u16string_view XmlTokenizer::nextToken() {
  lookAhead = readPosition;
  skipWhitespace();
  std::u16string_view token = markupAt(lookAhead);
  if (!token.empty()) {
    lookAhead += token.size();
  } else {
    // The nearest unescaped delimiter ends the token. A delimiter at the very start of the text never ends one.
    for (size_t i = lookAhead; i < text.size(); ++i) {
      if (i > 0 && delimiterAt(i) && !isEscaped(i)) {
        token = std::u16string_view(text).substr(lookAhead, i - lookAhead);
        lookAhead = i;
        break;
      }
    }
  }
  skipWhitespace();
  return token;
}

std::u16string XmlTokenizer::removeEscapes(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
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
    if (!replaced) out += value[i++];
  }
  return out;
}
