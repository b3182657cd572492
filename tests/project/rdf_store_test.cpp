// The statement store and the chunk bytes it serializes to.

#include "project/metadata/rdf_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "metadata_chunk_decoder.h"
#include "project/metadata/metadata_namespaces.h"

namespace {

using Bytes = std::vector<uint8_t>;
using metadata_chunk_test::decodeMetadataChunk;
using metadata_chunk_test::describe;

// Big-endian fields written by hand, independently of the store.
class BigEndian {
 public:
  // The value is split by shifts, so the result is the same on a host of either byte order.
  // Returning the object itself lets a whole record be chained in one expression.
  BigEndian& u16(uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  BigEndian& u32(uint32_t value) {
    // The shift takes the values 24, 16, 8 and 0. It is signed because the loop ends when it goes
    // below zero, which an unsigned counter never would. The value 81 becomes 00 00 00 51 in hex.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  // Appends the raw bytes with neither length nor terminator, so the caller writes both where the
  // layout wants them.
  BigEndian& text(std::string_view value) {
    bytes.insert(bytes.end(), value.begin(), value.end());
    return *this;
  }
  Bytes bytes;
};

const std::string kPemu = "pemu=http://pemu.example/2004/11/metadata#";
const std::string kRdf = "rdf=http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string kDc = "dc=http://purl.org/dc/elements/1.1/";

BigEndian namespaceBlock() {
  BigEndian block;
  block.u16(1).u16(3);
  // Each length counts the closing zero byte: the 35 characters of kDc are announced as 36. That
  // byte is built as a one-character string because a literal holding just a zero would convert to
  // an empty view.
  for (const std::string& entry : {kPemu, kRdf, kDc})
    block.u32(static_cast<uint32_t>(entry.size() + 1)).text(entry).text(std::string(1, '\0'));
  return block;
}

std::unique_ptr<RdfStore> newStore() {
  std::unique_ptr<RdfStore> store;
  // EXPECT is used because ASSERT returns without a value and would not compile in a function that
  // returns one. After a failure the test goes on with whatever pointer it got.
  EXPECT_EQ(createRdfStore(store), kRdfOk);
  return store;
}

Bytes serialized(const RdfStore& store) {
  Bytes bytes;
  EXPECT_EQ(serializeRdfStore(store, bytes), kRdfOk);
  return bytes;
}

const std::u16string kTitle = std::u16string(kDublinCoreNamespace) + u"title";

TEST(RdfStore, AFreshStoreIsTheNamespaceBlockAndNoStatements) {
  const auto store = newStore();
  // The four zero bytes after the block are the statement count.
  EXPECT_EQ(serialized(*store), namespaceBlock().u32(0).bytes);
  auto owned = newStore();
  // Freeing takes the owning pointer by name and leaves it null, which the next line checks.
  EXPECT_EQ(freeRdfStore(owned), kRdfOk);
  EXPECT_EQ(owned, nullptr);
}

TEST(RdfStore, AStatementWithoutSubjectIsLaidOutFieldByField) {
  const auto store = newStore();
  ASSERT_EQ(addRdfStatement(store.get(), std::nullopt, kTitle, u"x-default", u"abc"), kRdfOk);
  const std::string predicate = "http://purl.org/dc/elements/1.1/title";
  BigEndian expected = namespaceBlock();
  // One statement of 81 bytes follows. Its fields take 6 for the subject, 43 for the predicate, 26
  // for the object and 6 for the final one, their own length words included.
  expected.u32(1).u32(81);
  // A field's length counts its two-byte kind and its content but not the length word itself, so a
  // field without content says 2.
  expected.u32(2).u16(1);                                                            // subject: none
  expected.u32(2 + static_cast<uint32_t>(predicate.size())).u16(3).text(predicate);  // predicate
  // The 22 is 2 for the kind, 4 and 4 for the two numbers, 9 for the language and 3 for the value.
  // The language has its own length; the value has none and runs to the end of the field.
  expected.u32(22).u16(6).u32(0).u32(9).text("x-default").text("abc");               // object
  expected.u32(2).u16(5);                                                            // final
  EXPECT_EQ(serialized(*store), expected.bytes);
}

TEST(RdfStore, LongTextsAndSubjectsKeepTheirByteOrder) {
  const auto store = newStore();
  // With 300 characters the lengths no longer fit in one byte, so bytes written in the wrong order
  // would show up here.
  const std::u16string value(300, u'v');
  ASSERT_EQ(addRdfStatement(store.get(), u"#track/00dc", u"p", u"de", value), kRdfOk);
  // The language given here appears nowhere in the expected bytes: it travels inside the object
  // field, which this statement lacks.
  ASSERT_EQ(addRdfStatement(store.get(), std::nullopt, u"q", u"x-default", u""), kRdfOk);
  BigEndian expected = namespaceBlock();
  expected.u32(2);
  // The sum is 346: 17 for the subject field, 7 for the predicate, 316 for the object and 6 for
  // the final field.
  expected.u32(6 + 11 + 6 + 1 + 6 + 4 + 4 + 2 + 300 + 6);
  expected.u32(2 + 11).u16(1).text("#track/00dc");
  expected.u32(2 + 1).u16(3).text("p");
  expected.u32(2 + 4 + 4 + 2 + 300).u16(6).u32(0).u32(2).text("de").text(std::string(300, 'v'));
  expected.u32(2).u16(5);
  // An empty value leaves the object field out.
  expected.u32(6 + 6 + 1 + 6);
  expected.u32(2).u16(1);
  expected.u32(2 + 1).u16(3).text("q");
  expected.u32(2).u16(5);
  EXPECT_EQ(serialized(*store), expected.bytes);
}

TEST(RdfStore, ReplacingTouchesOnlyTheFirstMatchWithoutSubject) {
  const auto store = newStore();
  // The three statements share one predicate, so subject and language decide which of them a
  // replacement may touch.
  addRdfStatement(store.get(), std::nullopt, kTitle, u"en", u"First");
  addRdfStatement(store.get(), u"#track/00dc", kTitle, u"en", u"Track");
  addRdfStatement(store.get(), std::nullopt, kTitle, u"de", u"Erster");

  // The predicate given is compared over its own length; the language exactly.
  EXPECT_EQ(replaceRdfStatement(store.get(), std::nullopt, std::u16string(kDublinCoreNamespace) + u"tit", u"en",
                                u"A much longer first title"),
            kRdfOk);
  EXPECT_EQ(replaceRdfStatement(store.get(), std::nullopt, kTitle, u"EN", u"x"), kRdfNoMatch);
  // Giving a subject finds nothing, even though a stored statement has exactly this subject,
  // predicate and language.
  EXPECT_EQ(replaceRdfStatement(store.get(), u"#track/00dc", kTitle, u"en", u"x"), kRdfNoMatch);
  EXPECT_EQ(replaceRdfStatement(nullptr, std::nullopt, kTitle, u"en", u"x"), kRdfNoStore);
  EXPECT_EQ(addRdfStatement(nullptr, std::nullopt, kTitle, u"en", u"x"), kRdfNoStore);

  // Reading the bytes back shows that the order is kept, that the neighbours are unchanged, and
  // that the stored predicate stays whole although the replacement was asked for with a shorter
  // one.
  const auto chunk = decodeMetadataChunk(serialized(*store));
  ASSERT_EQ(chunk.statements.size(), 3u);
  EXPECT_EQ(describe(chunk.statements[0]),
            "- | http://purl.org/dc/elements/1.1/title | en | A much longer first title");
  EXPECT_EQ(describe(chunk.statements[1]), "#track/00dc | http://purl.org/dc/elements/1.1/title | en | Track");
  EXPECT_EQ(describe(chunk.statements[2]), "- | http://purl.org/dc/elements/1.1/title | de | Erster");
}

TEST(RdfStore, TheStoreHoldsAtMost1024Statements) {
  const auto store = newStore();
  for (uint32_t i = 0; i < kRdfMaxStatements; ++i) {
    ASSERT_EQ(addRdfStatement(store.get(), u"#track/00dc", u"p", u"x-default", u"v"), kRdfOk);
  }
  // The statement is the same as those accepted before it, so the refusal comes from the count
  // alone. The next line shows that the refused one left no trace in the bytes.
  EXPECT_EQ(addRdfStatement(store.get(), u"#track/00dc", u"p", u"x-default", u"v"), kRdfStoreFull);
  EXPECT_EQ(decodeMetadataChunk(serialized(*store)).statements.size(), kRdfMaxStatements);
}

TEST(RdfStore, TextsOverTheirLimitsOrNotEncodableAreRefused) {
  struct Case {
    const char* label;
    // The row owns its text, so the view made from it in the loop stays valid during the call.
    std::optional<std::u16string> subject;
    std::u16string predicate;
    std::u16string language;
    std::u16string value;
    int32_t code;
  };
  // The hex escape ends before the z because z is no hex digit.
  const std::u16string lone = u"a\xD800z";  // half of a surrogate pair
  // Limits count UTF-8 bytes, not characters: 512 two-byte characters give 1024 and pass, 513 give
  // 1026 and fail. For the whole statement, 32 + 1000 + 1000 + 5 + 10 is 2047 and passes; one more
  // byte is refused although no single text is over its own limit.
  const Case cases[] = {
      {"value at its limit", std::nullopt, u"p", u"en", std::u16string(1024, u'v'), kRdfOk},
      {"value of two-byte characters at its limit", std::nullopt, u"p", u"en", std::u16string(512, u'\u00e9'), kRdfOk},
      {"value one byte over", std::nullopt, u"p", u"en", std::u16string(1025, u'v'), kRdfTooLong},
      {"value over in UTF-8 only", std::nullopt, u"p", u"en", std::u16string(513, u'\u00e9'), kRdfTooLong},
      {"language at its limit", std::nullopt, u"p", std::u16string(64, u'l'), u"v", kRdfOk},
      {"language one byte over", std::nullopt, u"p", std::u16string(65, u'l'), u"v", kRdfTooLong},
      {"predicate one byte over", std::nullopt, std::u16string(1025, u'p'), u"en", u"v", kRdfTooLong},
      {"subject one byte over", std::u16string(1025, u's'), u"p", u"en", u"v", kRdfTooLong},
      // Fields of a statement: 32 bytes of lengths and kinds, then the texts.
      {"statement of 2047 bytes", std::u16string(1000, u's'), std::u16string(1000, u'p'), u"en-GB",
       std::u16string(10, u'v'), kRdfOk},
      {"statement of 2048 bytes", std::u16string(1000, u's'), std::u16string(1000, u'p'), u"en-GB",
       std::u16string(11, u'v'), kRdfTooLong},
      {"empty subject", std::u16string(), u"p", u"en", u"v", kRdfBadSubject},
      {"lone surrogate in a subject", lone, u"p", u"en", u"v", kRdfBadSubject},
      {"lone surrogate in a value", std::nullopt, u"p", u"en", lone, kRdfBadText},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    // A new store per row lets the count below be exactly 1 after success and 0 after a refusal.
    const auto store = newStore();
    std::optional<std::u16string_view> subject;
    // An empty string still counts as a subject that is present, unlike nullopt, which is how the
    // empty subject row reaches its own error code.
    if (row.subject) subject = *row.subject;
    EXPECT_EQ(addRdfStatement(store.get(), subject, row.predicate, row.language, row.value), row.code);
    EXPECT_EQ(store->statements.size(), row.code == kRdfOk ? 1u : 0u);
  }

  // A replacement that breaks a limit keeps the old value.
  const auto store = newStore();
  addRdfStatement(store.get(), std::nullopt, kTitle, u"en", u"old");
  EXPECT_EQ(replaceRdfStatement(store.get(), std::nullopt, kTitle, u"en", std::u16string(1025, u'v')), kRdfTooLong);
  EXPECT_EQ(store->statements[0].value, u"old");
}

TEST(RdfStore, BlankNodeIdsCountUpFromZero) {
  const auto store = newStore();
  std::u16string id;
  for (const char16_t* expected : {u"0", u"1", u"2"}) {
    // The id is overwritten, not appended to, so the same string can be passed again.
    EXPECT_EQ(newBlankNodeId(store.get(), id), kRdfOk);
    EXPECT_EQ(id, expected);
  }
}

}  // namespace
