#pragma once
// A fixed-capacity store of RDF statements (subject, predicate, literal value with a language tag) and its binary
// form, the metadata chunk.
//
// The chunk, big-endian integers and UTF-8 text without a byte-order mark or terminating zeros:
//   u16 version (1), u16 namespace count, then per namespace: u32 n and n bytes "prefix=URI" with a zero byte;
//   u32 statement count, then per statement: u32 L and L bytes of fields, each field a u32 length of what follows
//   it and a u16 kind:
//     subject   (kind 1): the subject's bytes, none for a statement without subject;
//     predicate (kind 3): the predicate URI;
//     object    (kind 6): u32 datatype length (0), u32 language length, the language, the value; left out
//                         altogether when the value is empty;
//     final     (kind 5): nothing.
//
// Limits: a subject, predicate or value of at most 1024 bytes, a language of at most 64, and at most 2047 bytes of
// fields per statement (L). A statement that breaks a limit or whose text cannot be encoded is refused when it is
// stored, so whatever the store holds can be written; the store holds at most 1024 statements.
//
// Functions answer small codes: 0 for success, the others below.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kRdfOk = 0;
inline constexpr int32_t kRdfNoStore = 2;
inline constexpr int32_t kRdfNoMatch = 3;
inline constexpr int32_t kRdfStoreFull = 4;
// A subject that is empty or cannot be encoded (lone surrogates cannot).
inline constexpr int32_t kRdfBadSubject = 6;
// A predicate, language or value that cannot be encoded.
inline constexpr int32_t kRdfBadText = 7;
// A field or the whole statement over its limit.
inline constexpr int32_t kRdfTooLong = 8;

inline constexpr uint32_t kRdfMaxStatements = 1024;
inline constexpr uint32_t kRdfMaxNamespaces = 8;
inline constexpr uint32_t kRdfMaxTextBytes = 1024;
inline constexpr uint32_t kRdfMaxLanguageBytes = 64;
inline constexpr uint32_t kRdfMaxStatementBytes = 2047;

// Field kinds.
inline constexpr uint16_t kRdfSubjectKind = 1;
inline constexpr uint16_t kRdfPredicateKind = 3;
inline constexpr uint16_t kRdfLiteralKind = 6;
inline constexpr uint16_t kRdfFinalKind = 5;

struct RdfNamespace {
  std::u16string prefix;
  std::u16string uri;
};

struct RdfStatement {
  uint16_t subjectKind = kRdfSubjectKind;
  std::optional<std::u16string> subject;
  uint16_t predicateKind = kRdfPredicateKind;
  std::u16string predicate;
  uint16_t objectKind = kRdfLiteralKind;
  std::u16string language;
  // Literals of the store's kind carry no datatype.
  std::optional<std::u16string> datatype;
  std::u16string value;
  uint16_t finalKind = kRdfFinalKind;
  std::optional<std::u16string> finalField;
};

struct RdfStore {
  uint16_t version = 1;
  uint16_t namespaceCount = 0;
  std::array<RdfNamespace, kRdfMaxNamespaces> namespaces;
  uint32_t blankNodeCounter = 0;
  // In the order they were added; never more than kRdfMaxStatements.
  std::vector<RdfStatement> statements;
};

// A new store with version 1, the namespaces "pemu" (metadata), "rdf" and "dc", no statements and the blank-node
// counter at 0.
int32_t createRdfStore(std::unique_ptr<RdfStore>& store);
int32_t freeRdfStore(std::unique_ptr<RdfStore>& store);

// Appends a statement with copies of the texts; `subject` may be absent. kRdfStoreFull when the store holds
// kRdfMaxStatements already, or the code of a text that breaks a limit; nothing is stored then.
int32_t addRdfStatement(RdfStore* store, std::optional<std::u16string_view> subject, std::u16string_view predicate,
                        std::u16string_view language, std::u16string_view value);
// Replaces the value of the first statement without subject whose predicate begins with `predicate` and whose
// language equals `language`, when the call has no subject either; a statement with a subject is never matched.
// kRdfNoMatch when nothing matches; the code of the new value when it breaks a limit (the old value stays).
int32_t replaceRdfStatement(RdfStore* store, std::optional<std::u16string_view> subject, std::u16string_view predicate,
                            std::u16string_view language, std::u16string_view value);
// The blank-node counter as decimal text; the counter then goes up by one.
int32_t newBlankNodeId(RdfStore* store, std::u16string& id);

// The chunk's parts and the whole chunk, appended to `out`; on failure `out` is left as it was.
int32_t serializeRdfNamespaces(const RdfStore& store, std::vector<uint8_t>& out);
int32_t serializeRdfStatement(const RdfStatement& statement, std::vector<uint8_t>& out);
int32_t serializeRdfStatements(const RdfStore& store, std::vector<uint8_t>& out);
int32_t serializeRdfStore(const RdfStore& store, std::vector<uint8_t>& out);
