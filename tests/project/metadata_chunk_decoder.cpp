/*
 * Decodes the bytes of a metadata chunk into statements, and prints those as N-Triples or as short
 * descriptions. Every read goes through Reader, a cursor that checks a length before using it, and
 * each nested entry gets a smaller Reader of its own, so a field cannot run into its neighbour.
 * The first deviation throws, so decodeMetadataChunk never returns a partial result. The printing
 * functions rely on what decoding has checked: valid UTF-8, and a language beside every value.
 */
#include "metadata_chunk_decoder.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "support/utf8.h"

namespace metadata_chunk_test {

namespace {

// Being noreturn lets subjectTerm end in this call without a return value.
[[noreturn]] void reject(const std::string& why) { throw std::runtime_error("metadata chunk: " + why); }

// Borrows the bytes, which must outlive it and every Reader made by part. The position never
// exceeds the size, so left() cannot wrap. A copy has its own position, which is why the functions
// below take a Reader by reference.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool atEnd() const { return at == size; }
  size_t left() const { return size - at; }

  uint16_t be16() {
    need(2);
    const uint16_t value = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    return value;
  }
  uint32_t be32() {
    need(4);
    // Without the casts, a first byte of 0x80 or more would be shifted into the sign bit of an
    // int.
    const uint32_t value = static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
                           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
    at += 4;
    return value;
  }
  // `count` bytes that must be valid UTF-8.
  std::string text(size_t count) {
    need(count);
    std::string bytes(reinterpret_cast<const char*>(data + at), count);
    at += count;
    if (!decodeUtf8String(bytes)) reject("text that is not UTF-8");
    // A byte-order mark is valid UTF-8 and passes the check above, so it needs its own.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) reject("a byte-order mark in a text");
    return bytes;
  }
  // A reader over the next `count` bytes, which this reader then skips.
  Reader part(size_t count) {
    need(count);
    Reader inner(data + at, count);
    at += count;
    return inner;
  }

 private:
  void need(size_t count) const {
    // Compares with what is left instead of adding to the position, since that sum could wrap for
    // a huge count.
    if (count > left()) reject("a length that runs past its end");
  }

  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// One field: its length, then its kind, which must be `kind`; the rest of the field is returned.
Reader field(Reader& statement, uint16_t kind, const char* name) {
  // The length covers the two bytes of the kind but not its own four, so 2 means a field without
  // contents.
  const uint32_t length = statement.be32();
  if (length < 2) reject(std::string("a ") + name + " field shorter than its kind");
  Reader contents = statement.part(length);
  if (contents.be16() != kind) reject(std::string("a ") + name + " field of the wrong kind");
  return contents;
}

DecodedStatement decodeStatement(Reader& statement) {
  DecodedStatement decoded;
  Reader subject = field(statement, 1, "subject");
  // An empty subject field leaves the subject unset, which subjectTerm prints as the base IRI.
  if (!subject.atEnd()) decoded.subject = subject.text(subject.left());
  Reader predicate = field(statement, 3, "predicate");
  if (predicate.atEnd()) reject("an empty predicate");
  decoded.predicate = predicate.text(predicate.left());

  // The object field is there only for a value; the final field has kind 5 and nothing else.
  const uint32_t nextLength = statement.be32();
  // field() does not fit here, because both kind 6 and kind 5 are allowed. The length must be
  // checked before be16 reads the kind.
  Reader next = statement.part(nextLength);
  if (nextLength < 2) reject("a field shorter than its kind");
  const uint16_t kind = next.be16();
  if (kind == 6) {
    if (next.be32() != 0) reject("a literal with a datatype");
    // Only the language has a length; the value is whatever remains of the field.
    const uint32_t languageLength = next.be32();
    decoded.language = next.text(languageLength);
    if (next.atEnd()) reject("an object field without a value");
    decoded.value = next.text(next.left());
    Reader last = field(statement, 5, "final");
    if (!last.atEnd()) reject("a final field with contents");
  } else if (kind != 5 || !next.atEnd()) {
    reject("a statement without its final field");
  }
  if (!statement.atEnd()) reject("bytes after a statement's final field");
  return decoded;
}

std::string iri(const std::string& text) { return "<" + text + ">"; }

// N-Triples literal text: quotes, backslashes and controls escaped, everything beyond ASCII as \u or \U.
std::string literal(const std::string& utf8) {
  const std::u16string units = decodeUtf8String(utf8).value();
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    // Joins a surrogate pair and steps over its second half: D83C DF1E gives 0x10000 + 0xF000 +
    // 0x31E = 0x1F31E.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    char escaped[16];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c <= 0xFFFF) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
    } else {
      std::snprintf(escaped, sizeof escaped, "\\U%08X", c);
      out += escaped;
    }
  }
  return "\"" + out + "\"";
}

std::string subjectTerm(const std::optional<std::string>& subject, const std::string& base) {
  if (!subject) return iri(base);
  if (subject->rfind("#", 0) == 0) return iri(base + *subject);
  // Drops the seven characters of the prefix, so "_:cast/3" becomes "_:cast_3"; a slash is not
  // allowed in an N-Triples blank node label.
  if (subject->rfind("_:cast/", 0) == 0) return "_:cast_" + subject->substr(7);
  reject("a subject of no known form: " + *subject);
}

}  // namespace

DecodedChunk decodeMetadataChunk(const std::vector<uint8_t>& bytes) {
  Reader chunk(bytes.data(), bytes.size());
  DecodedChunk decoded;
  decoded.version = chunk.be16();
  const uint16_t namespaces = chunk.be16();
  for (uint16_t i = 0; i < namespaces; ++i) {
    const uint32_t length = chunk.be32();
    // An empty entry must be refused first, because back() on an empty string is undefined.
    if (length == 0) reject("an empty namespace entry");
    Reader entry = chunk.part(length);
    const std::string text = entry.text(length);
    if (text.back() != '\0') reject("a namespace entry without its zero byte");
    const std::string body = text.substr(0, text.size() - 1);
    // Splits at the first equals sign, so "a=b=c" gives "a" and "b=c".
    const size_t equals = body.find('=');
    if (equals == std::string::npos || body.find('\0') != std::string::npos) reject("a malformed namespace entry");
    decoded.namespaces.emplace_back(body.substr(0, equals), body.substr(equals + 1));
  }
  const uint32_t count = chunk.be32();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = chunk.be32();
    Reader statement = chunk.part(length);
    decoded.statements.push_back(decodeStatement(statement));
  }
  if (!chunk.atEnd()) reject("bytes after the last statement");
  return decoded;
}

std::string toNTriples(const DecodedChunk& chunk, const std::string& base) {
  std::string lines;
  for (const DecodedStatement& statement : chunk.statements) {
    // Statements without a value have no literal to print. For the rest the language is set as
    // well, since decodeStatement fills both together.
    if (!statement.value) continue;
    lines += subjectTerm(statement.subject, base) + " " + iri(statement.predicate) + " " + literal(*statement.value) +
             "@" + *statement.language + " .\n";
  }
  return lines;
}

std::string describe(const DecodedStatement& statement) {
  // An absent part prints as "-", while an empty language prints as nothing.
  return statement.subject.value_or("-") + " | " + statement.predicate + " | " + statement.language.value_or("-") +
         " | " + statement.value.value_or("-");
}

}  // namespace metadata_chunk_test
