/*
 * Keeps RDF statements as UTF-16 text in a growing list and writes them out as length-prefixed
 * big-endian records. Adding and replacing both go through encodeStatement, which converts to
 * UTF-8 and checks the limits; its bytes are dropped there, and serializing calls it again for the
 * bytes to write. In the whole chunk the namespaces come first and the statements second, gathered
 * in a local buffer that joins the caller's output only when complete.
 */
#include "project/metadata/rdf_store.h"

#include "project/metadata/metadata_namespaces.h"
#include "support/text_convert.h"
#include "support/utf8.h"

namespace {

void putBE16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void putBE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putBytes(std::vector<uint8_t>& out, const std::string& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The statement's texts as UTF-8, checked against the limits.
struct EncodedStatement {
  std::optional<std::string> subject;
  std::string predicate;
  std::string language;
  std::string value;
};

// Bytes of each field: its u32 length and u16 kind, then its contents.
constexpr uint32_t kFieldHeader = 4 + 2;

// Has to match what serializeRdfStatement writes, byte for byte, since the result becomes the
// record's length; that length does not count its own four bytes. Without a subject, with a
// 10-byte predicate, language en and value abc: 6 + 16 + 19 + 6 = 47.
uint32_t statementBytes(const EncodedStatement& encoded) {
  uint32_t total = kFieldHeader + (encoded.subject ? static_cast<uint32_t>(encoded.subject->size()) : 0);
  total += kFieldHeader + static_cast<uint32_t>(encoded.predicate.size());
  if (!encoded.value.empty()) {
    total += kFieldHeader + 4 + 4 + static_cast<uint32_t>(encoded.language.size() + encoded.value.size());
  }
  return total + kFieldHeader;
}

int32_t encodeText(std::u16string_view text, uint32_t limit, int32_t badCode, std::string& out) {
  std::optional<std::string> bytes = encodeUtf8String(text);
  if (!bytes) return badCode;
  // Measured in bytes after encoding, not in characters: with a limit of 1024, 600 letters of two
  // UTF-8 bytes each make 1200 and are refused, while exactly 1024 bytes pass.
  if (bytes->size() > limit) return kRdfTooLong;
  out = std::move(*bytes);
  return kRdfOk;
}

int32_t encodeStatement(std::optional<std::u16string_view> subject, std::u16string_view predicate,
                        std::u16string_view language, std::u16string_view value, EncodedStatement& encoded) {
  if (subject) {
    // Refused because the chunk would show an empty subject just like an absent one: a subject
    // field without bytes.
    if (subject->empty()) return kRdfBadSubject;
    encoded.subject.emplace();
    if (int32_t code = encodeText(*subject, kRdfMaxTextBytes, kRdfBadSubject, *encoded.subject)) return code;
  }
  if (int32_t code = encodeText(predicate, kRdfMaxTextBytes, kRdfBadText, encoded.predicate)) return code;
  if (int32_t code = encodeText(language, kRdfMaxLanguageBytes, kRdfBadText, encoded.language)) return code;
  if (int32_t code = encodeText(value, kRdfMaxTextBytes, kRdfBadText, encoded.value)) return code;
  // Fields that each fit can still be too much together: a subject and a predicate of 1024 bytes
  // each already exceed 2047.
  return statementBytes(encoded) > kRdfMaxStatementBytes ? kRdfTooLong : kRdfOk;
}

std::optional<std::u16string_view> subjectOf(const RdfStatement& statement) {
  if (!statement.subject) return std::nullopt;
  return std::u16string_view(*statement.subject);
}

void registerNamespace(RdfStore& store, std::u16string_view prefix, std::u16string_view uri) {
  // There is no bounds check here, so the caller has to keep namespaceCount below
  // kRdfMaxNamespaces.
  store.namespaces[store.namespaceCount++] = {std::u16string(prefix), std::u16string(uri)};
}

}  // namespace

int32_t createRdfStore(std::unique_ptr<RdfStore>& store) {
  // Drops a store the pointer already held. The cast and track namespaces are not registered;
  // statements carry their predicate as a full URI and need no prefix.
  store = std::make_unique<RdfStore>();
  registerNamespace(*store, u"pemu", kMetadataNamespace);
  registerNamespace(*store, u"rdf", kRdfSyntaxNamespace);
  registerNamespace(*store, u"dc", kDublinCoreNamespace);
  return kRdfOk;
}

int32_t freeRdfStore(std::unique_ptr<RdfStore>& store) {
  store.reset();
  return kRdfOk;
}

int32_t addRdfStatement(RdfStore* store, std::optional<std::u16string_view> subject, std::u16string_view predicate,
                        std::u16string_view language, std::u16string_view value) {
  if (!store) return kRdfNoStore;
  if (store->statements.size() >= kRdfMaxStatements) return kRdfStoreFull;
  EncodedStatement encoded;
  // Runs before emplace_back, so a refused statement leaves no half-filled entry in the list.
  if (int32_t code = encodeStatement(subject, predicate, language, value, encoded)) return code;
  RdfStatement& statement = store->statements.emplace_back();
  if (subject) statement.subject.emplace(*subject);
  statement.predicate = predicate;
  statement.language = language;
  statement.value = value;
  return kRdfOk;
}

int32_t replaceRdfStatement(RdfStore* store, std::optional<std::u16string_view> subject, std::u16string_view predicate,
                            std::u16string_view language, std::u16string_view value) {
  if (!store) return kRdfNoStore;
  if (subject) return kRdfNoMatch;
  for (RdfStatement& statement : store->statements) {
    if (statement.subjectKind != kRdfSubjectKind || statement.subject) continue;
    // The predicate is matched by prefix, the language exactly and with regard to case. The first
    // hit in stored order is used and later ones are left alone.
    if (!std::u16string_view(statement.predicate).starts_with(predicate) || statement.language != language) continue;
    EncodedStatement encoded;
    // Checks with the stored predicate, which can be longer than the one asked for, so the size is
    // that of the record to be written.
    if (int32_t code = encodeStatement(std::nullopt, statement.predicate, language, value, encoded)) return code;
    statement.value = value;
    return kRdfOk;
  }
  return kRdfNoMatch;
}

int32_t newBlankNodeId(RdfStore* store, std::u16string& id) {
  if (!store) return kRdfNoStore;
  id = toWide(std::to_string(store->blankNodeCounter++));
  return kRdfOk;
}

int32_t serializeRdfNamespaces(const RdfStore& store, std::vector<uint8_t>& out) {
  std::vector<uint8_t> block;
  putBE16(block, store.version);
  putBE16(block, store.namespaceCount);
  for (uint32_t i = 0; i < store.namespaceCount; ++i) {
    const RdfNamespace& entry = store.namespaces[i];
    std::optional<std::string> text = encodeUtf8String(entry.prefix + u"=" + entry.uri);
    if (!text) return kRdfBadText;
    // The length counts the closing zero byte: dc= and its 32-character URI make 35 bytes, so 36
    // is written.
    putBE32(block, static_cast<uint32_t>(text->size() + 1));
    putBytes(block, *text);
    block.push_back(0);
  }
  out.insert(out.end(), block.begin(), block.end());
  return kRdfOk;
}

int32_t serializeRdfStatement(const RdfStatement& statement, std::vector<uint8_t>& out) {
  EncodedStatement encoded;
  if (int32_t code =
          encodeStatement(subjectOf(statement), statement.predicate, statement.language, statement.value, encoded)) {
    return code;
  }
  putBE32(out, statementBytes(encoded));
  const uint32_t subjectBytes = encoded.subject ? static_cast<uint32_t>(encoded.subject->size()) : 0;
  putBE32(out, 2 + subjectBytes);
  putBE16(out, statement.subjectKind);
  if (encoded.subject) putBytes(out, *encoded.subject);

  putBE32(out, 2 + static_cast<uint32_t>(encoded.predicate.size()));
  putBE16(out, statement.predicateKind);
  putBytes(out, encoded.predicate);

  // The same test as in statementBytes; if the two differed, the record length would be wrong and
  // a reader would lose its place.
  if (!encoded.value.empty()) {
    // The value's length is not written but follows from the rest: for en and abc this field
    // length is 15, less 10 for the kind and the two inner lengths, less 2 for the language, which
    // leaves 3.
    putBE32(out, 2 + 4 + 4 + static_cast<uint32_t>(encoded.language.size() + encoded.value.size()));
    putBE16(out, statement.objectKind);
    putBE32(out, 0);  // no datatype
    putBE32(out, static_cast<uint32_t>(encoded.language.size()));
    putBytes(out, encoded.language);
    putBytes(out, encoded.value);
  }

  putBE32(out, 2);
  putBE16(out, statement.finalKind);
  return kRdfOk;
}

int32_t serializeRdfStatements(const RdfStore& store, std::vector<uint8_t>& out) {
  if (store.statements.size() > kRdfMaxStatements) return kRdfStoreFull;
  std::vector<uint8_t> block;
  putBE32(block, static_cast<uint32_t>(store.statements.size()));
  for (const RdfStatement& statement : store.statements) {
    if (int32_t code = serializeRdfStatement(statement, block)) return code;
  }
  out.insert(out.end(), block.begin(), block.end());
  return kRdfOk;
}

int32_t serializeRdfStore(const RdfStore& store, std::vector<uint8_t>& out) {
  // Holds both parts, so that a statement failing after the namespaces are done leaves none of
  // them in the output.
  std::vector<uint8_t> chunk;
  if (int32_t code = serializeRdfNamespaces(store, chunk)) return code;
  if (int32_t code = serializeRdfStatements(store, chunk)) return code;
  out.insert(out.end(), chunk.begin(), chunk.end());
  return kRdfOk;
}
