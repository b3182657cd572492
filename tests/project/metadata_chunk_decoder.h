#pragma once
// A strict reader of the metadata chunk, written from the format alone and independent of the writer, and its
// translation into N-Triples so that an outside RDF parser can check the statements.
//
// Strict: every length must add up exactly (each field within its statement, each statement within the chunk,
// nothing left over), every kind must be the expected one, text must be valid UTF-8 and namespace entries must
// end in their zero byte. Any departure throws std::runtime_error naming it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace metadata_chunk_test {

struct DecodedStatement {
  std::optional<std::string> subject;
  std::string predicate;
  // Both absent when the statement has no object field (an empty value).
  std::optional<std::string> language;
  std::optional<std::string> value;
};

struct DecodedChunk {
  uint16_t version = 0;
  // prefix and URI of each namespace entry
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::vector<DecodedStatement> statements;
};

DecodedChunk decodeMetadataChunk(const std::vector<uint8_t>& bytes);

// One line per statement with an object: subjects without a name stand for `base`, "#..." subjects for `base`
// followed by them, and "_:cast/N" for the blank node _:cast_N; literals carry their language tag.
std::string toNTriples(const DecodedChunk& chunk, const std::string& base);

// "subject | predicate | language | value", the subject "-" when absent and the object "-" when there is none.
std::string describe(const DecodedStatement& statement);

}  // namespace metadata_chunk_test
