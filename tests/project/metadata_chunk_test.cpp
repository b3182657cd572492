// The metadata chunk writer: one statement builder per kind, the chunk of the example project, and the failures
// that write no file.

#include "project/metadata/metadata_wrapper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "metadata_chunk_decoder.h"
#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project_xml_support.h"
#include "tests/common/program_run.h"
#include "tests/platform/test_folder.h"

using namespace project_xml_test;
using metadata_chunk_test::decodeMetadataChunk;
using metadata_chunk_test::describe;
using metadata_chunk_test::toNTriples;

namespace {

// Decoded predicates are full URIs, so each expected line below is one of these prefixes plus a
// local name. kMetadata and kDcNamespace also stand in the chunk's namespace table, while kTrack
// and kCast appear only in predicates.
const std::string kMetadata = "http://pemu.example/2004/11/metadata#";
const std::string kTrack = "http://pemu.example/2004/11/track#";
const std::string kCast = "http://pemu.example/2004/11/cast#";
const std::string kDcNamespace = "http://purl.org/dc/elements/1.1/";

// Builds the chunk in memory and reads it back with the strict decoder, so a wrong length or kind
// throws and fails the test before any line is compared. The lines keep the order of the
// statements in the chunk, which the callers compare as well.
std::vector<std::string> statementsOf(const MenuNode& metaData) {
  std::vector<std::string> lines;
  for (const auto& statement : decodeMetadataChunk(MetadataWrapper().buildMetadataChunk(metaData)).statements) {
    lines.push_back(describe(statement));
  }
  return lines;
}

// Binary mode keeps the platform from translating line ends, which would change the chunk's
// lengths. A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when the file can be opened for reading, so an unreadable file counts as absent.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Has an outside RDF parser read the N-Triples file `name` of the folder and expects `count` triples; skips the
// test where the parser is not installed.
void expectTriples(const ScratchFolder& folder, const std::string& name, int count) {
  const std::string rapper = findProgramOnPath("rapper");
  // GTEST_SKIP returns from this helper only, not from the test that called it. Both callers
  // therefore make the call their last step, after their own expectations have run.
  if (rapper.empty()) GTEST_SKIP() << "rapper (raptor2-utils) is not installed";
  const ProgramRun parsed = runProgram(rapper, {"-i", "ntriples", "-c", name}, folder.path());
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  // The parser reports its count on the error stream, so that is where it is looked for. The exit
  // code alone would not notice a statement that was dropped. The word before the number keeps a
  // count of 110 from matching an expected 10.
  EXPECT_NE(parsed.err.find("returned " + std::to_string(count) + " triples"), std::string::npos) << parsed.err;
}

TEST(MetadataChunk, AMetaDataNodeWithoutChildrenGivesTheNamespacesAndNoStatement) {
  const auto metaData = makeRoot<MetaData>();
  // The version and the namespace table are written even when there is nothing to state, and the
  // decoder still demands that all lengths add up.
  const auto chunk = decodeMetadataChunk(MetadataWrapper().buildMetadataChunk(*metaData));
  EXPECT_EQ(chunk.version, 1);
  // Compared as an ordered list, so a change in the order of the entries fails as well as a
  // changed URI.
  const std::vector<std::pair<std::string, std::string>> namespaces = {
      {"pemu", kMetadata}, {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"}, {"dc", kDcNamespace}};
  EXPECT_EQ(chunk.namespaces, namespaces);
  EXPECT_TRUE(chunk.statements.empty());
}

// The expected lines follow the order of the nodes. Most nodes give one statement, but the codec
// information gives two and the creator three. No predicate without a subject occurs twice here,
// so nothing is replaced and every line can be traced to its node.
TEST(MetadataChunk, EachKindHasItsBuilderSubjectPredicateAndValueForm) {
  const auto metaData = makeRoot<MetaData>();
  make<CertLevelMetaData>(*metaData).setText(u"HT");
  auto& codec = make<CodecInfoMetaData>(*metaData);
  codec.setTrackID(u"00dc");
  codec.setName(u"codec");
  codec.setCodecVersion(u"5.0");
  auto& settings = make<CodecSettingsMetaData>(*metaData);
  settings.setTrackID(u"01dc");
  settings.setSettings(u"q=2");
  // The pass ends the subject, and only its low byte is kept: 258 is 256 + 2, so the subject
  // becomes #track/01dc/2.
  settings.setPass(258);
  // The character stays unset. Its statement is written all the same but without an object field,
  // which describe shows as "-" for both language and value.
  auto& creator = make<CreatorMetaData>(*metaData);
  creator.setName(u"A. Person");
  creator.setRole(u"director");
  make<CreatorToolMetaData>(*metaData).setText(u"tool");
  make<EncoderNameMetaData>(*metaData).setText(u"B. Person");
  make<EncoderURIMetaData>(*metaData).setText(u"mailto:b@example.org");
  make<FileIDMetaData>(*metaData).setText(u"id-42");
  auto& rate = make<FrameRateMetaData>(*metaData);
  rate.setTrackID(u"00dc");
  // The rate comes first and the scale second, each followed by an "x": 30000x1001x. The video
  // resolution has the same closing "x", the pixel aspect ratio does not.
  rate.setRate(30000);
  rate.setScale(1001);
  auto& types = make<FrameTypeMetaData>(*metaData);
  types.setTrackID(u"00dc");
  types.setPass(2);
  // The list is written in the order I, B, P, S, which is the order of these calls. The S count is
  // not set and stays 0, giving 10,20,30,0.
  types.setNumOfIFrames(10);
  types.setNumOfBFrames(20);
  types.setNumOfPFrames(30);
  // Counts are 32-bit: a count beyond 16 bits and an unset one are written whole.
  auto& bigTypes = make<FrameTypeMetaData>(*metaData);
  bigTypes.setTrackID(u"00dc");
  bigTypes.setNumOfIFrames(100000);
  // Counts are written as unsigned, so -1 becomes 4294967295. The pass is left at 0 and still
  // appears in the subject, as #track/00dc/0.
  bigTypes.setNumOfSFrames(-1);
  make<GenreMetaData>(*metaData).setText(u"Documentary");
  auto& input = make<InputSourceMetaData>(*metaData);
  input.setTrackID(u"00dc");
  input.setText(u"tape");
  auto& aspect = make<PixelAspectRatioMetaData>(*metaData);
  aspect.setTrackID(u"00dc");
  // Unlike the frame counts, the width keeps only its low 16 bits: 65552 - 65536 = 16, so the
  // value is 16x15.
  aspect.setWidth(65536 + 16);
  aspect.setHeight(15);
  make<PublisherMetaData>(*metaData).setText(u"House & Co");
  auto& quantizer = make<QuantizerMetaData>(*metaData);
  const uint16_t values[] = {5, 7, 9};
  quantizer.setTrackID(u"00dc");
  // The second argument is the number of values, as the array reaches the node as a bare pointer.
  // The pass is not set, hence the "/0" at the end of the subject.
  quantizer.setDistribution(values, 3);
  auto& rights = make<RightsMetaData>(*metaData);
  rights.setText(u"All rights");
  rights.setLanguage(u"en");
  auto& runtime = make<RuntimeMetaData>(*metaData);
  runtime.setTrackID(u"00dc");
  // The length is written as an unsigned 32-bit number, so -1 comes out as 4294967295.
  runtime.setLength(-1);
  auto& title = make<TitleMetaData>(*metaData);
  // The one UTF-16 unit for the u umlaut must come out as the two UTF-8 bytes C3 BC. In the
  // expected string the escape \xBC ends at the "r", which is no hex digit. Title and rights carry
  // their own language where the other kinds have x-default.
  title.setText(u"F\u00fcr alle");
  title.setLanguage(u"de");
  make<TypeMetaData>(*metaData).setText(u"Movie");
  auto& resolution = make<VideoResolutionMetaData>(*metaData);
  resolution.setTrackID(u"00dc");
  resolution.setWidth(720);
  resolution.setHeight(576);

  const std::vector<std::string> expected = {
      "- | " + kMetadata + "certificationLevel | x-default | HT",
      "#track/00dc | " + kTrack + "codecName | x-default | codec",
      "#track/00dc | " + kTrack + "codecVersion | x-default | 5.0",
      "#track/01dc/2 | " + kTrack + "codecSettings | x-default | q=2",
      "_:cast/0 | " + kCast + "name | x-default | A. Person",
      "_:cast/0 | " + kCast + "role | x-default | director",
      "_:cast/0 | " + kCast + "character | - | -",
      "- | " + kMetadata + "creatorToolName | x-default | tool",
      "- | " + kMetadata + "encoderPersonName | x-default | B. Person",
      "- | " + kMetadata + "encoderPersonURI | x-default | mailto:b@example.org",
      "- | " + kMetadata + "fileIdentifier | x-default | id-42",
      "#track/00dc | " + kTrack + "framePeriod | x-default | 30000x1001x",
      "#track/00dc/2 | " + kTrack + "frameTypeDist | x-default | 10,20,30,0",
      "#track/00dc/0 | " + kTrack + "frameTypeDist | x-default | 100000,0,0,4294967295",
      "- | " + kMetadata + "genre | x-default | Documentary",
      "#track/00dc | " + kTrack + "sourceInput | x-default | tape",
      "#track/00dc | " + kTrack + "pixelAspectRatio | x-default | 16x15",
      "- | " + kDcNamespace + "publisher | x-default | House & Co",
      "#track/00dc/0 | " + kTrack + "quantizerDist | x-default | 5,7,9",
      "- | " + kDcNamespace + "rights | en | All rights",
      "#track/00dc | " + kTrack + "runtime | x-default | 4294967295",
      "- | " + kDcNamespace + "title | de | F\xC3\xBCr alle",
      "- | " + kMetadata + "type | x-default | Movie",
      "#track/00dc | " + kTrack + "resolution | x-default | 720x576x",
  };
  EXPECT_EQ(statementsOf(*metaData), expected);
}

// A statement without a subject is replaced when a later one has the same predicate and language,
// and the new text takes the old place. "First" therefore stands ahead of "Eins" although its node
// comes last. Statements with a subject are appended even when subject and predicate repeat.
TEST(MetadataChunk, StatementsWithoutSubjectAreReplacedAndOthersAdded) {
  const auto metaData = makeRoot<MetaData>();
  const char16_t* titles[][2] = {{u"One", u"en"}, {u"Eins", u"de"}, {u"First", u"en"}};
  for (const auto& [text, language] : titles) {
    auto& title = make<TitleMetaData>(*metaData);
    title.setText(text);
    title.setLanguage(language);
  }
  // Both genres get the language x-default, so the second replaces the first and only Comedy is
  // left.
  make<GenreMetaData>(*metaData).setText(u"Drama");
  make<GenreMetaData>(*metaData).setText(u"Comedy");
  // The number in the subject goes up with each creator, _:cast/0 and then _:cast/1, which keeps
  // the three statements of one person together and apart from those of the next.
  for (const char16_t* name : {u"A", u"B"}) {
    auto& creator = make<CreatorMetaData>(*metaData);
    creator.setName(name);
    creator.setRole(u"cast");
    creator.setCharacter(u"self");
  }
  // Both nodes name the same track and give the same subject and predicate. The lengths 60 and 61
  // tell the two statements apart, showing that neither took the other's place.
  for (int i = 0; i < 2; ++i) {
    auto& runtime = make<RuntimeMetaData>(*metaData);
    runtime.setTrackID(u"00dc");
    runtime.setLength(60 + i);
  }
  const std::vector<std::string> expected = {
      "- | " + kDcNamespace + "title | en | First",
      "- | " + kDcNamespace + "title | de | Eins",
      "- | " + kMetadata + "genre | x-default | Comedy",
      "_:cast/0 | " + kCast + "name | x-default | A",
      "_:cast/0 | " + kCast + "role | x-default | cast",
      "_:cast/0 | " + kCast + "character | x-default | self",
      "_:cast/1 | " + kCast + "name | x-default | B",
      "_:cast/1 | " + kCast + "role | x-default | cast",
      "_:cast/1 | " + kCast + "character | x-default | self",
      "#track/00dc | " + kTrack + "runtime | x-default | 60",
      "#track/00dc | " + kTrack + "runtime | x-default | 61",
  };
  EXPECT_EQ(statementsOf(*metaData), expected);
}

TEST(MetadataChunk, QuantizerListsAreWrittenWhole) {
  const auto metaData = makeRoot<MetaData>();
  auto& quantizer = make<QuantizerMetaData>(*metaData);
  quantizer.setTrackID(u"00dc");
  // With 300 values the list makes a text of 799 characters. Both numbers are beyond 255, so a
  // count or a length cut down to one byte would show.
  std::vector<uint16_t> values(300);
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<uint16_t>(i % 32);
    // The comma goes in front of every value but the first, so the text has none at its end.
    text += (i > 0 ? "," : "") + std::to_string(values[i]);
  }
  quantizer.setDistribution(values.data(), static_cast<uint32_t>(values.size()));
  EXPECT_EQ(statementsOf(*metaData),
            std::vector<std::string>({"#track/00dc/0 | " + kTrack + "quantizerDist | x-default | " + text}));
}

TEST(MetadataChunk, WhatCannotBeStoredFailsAndWritesNoFile) {
  struct Case {
    const char* label;
    // Must add the failing node as the last child, since the loop below takes the objectID from
    // there. The lambdas capture nothing, which is what lets them convert to a plain function
    // pointer.
    void (*build)(MetaData& metaData);
    std::string message;  // "%" stands for the objectID of the failing node
  };
  // Every failure names writeMetadataChunk, including those that arise while the statements are
  // being built.
  const std::string where = " in MetadataWrapper::writeMetadataChunk";
  // The renamed genre node shows that a type name alone does not choose a builder: the class of
  // the node has to match it. Both rows about UTF-16 end in a high surrogate with no low surrogate
  // after it, once in a value and once in the track id that goes into the subject.
  const Case cases[] = {
      {"an unknown kind", [](MetaData& m) { make<Title>(m); }, "Unhandled Metadata Type : Title" + where},
      {"a metadata container", [](MetaData& m) { make<MetaData>(m); }, "Unhandled Metadata Type : MetaData" + where},
      {"a renamed node of another class", [](MetaData& m) { make<GenreMetaData>(m).setTypeName(u"RuntimeMetaData"); },
       "Unhandled Metadata Type : RuntimeMetaData" + where},
      {"a 1025th statement",
       [](MetaData& m) {
         // The loop below has already added a genre, so these 1024 nodes bring the total to 1025
         // and the last of them is the one that fails. The kind must be one with a subject: genres
         // would replace one another and never reach the limit.
         for (int i = 0; i < 1024; ++i) make<RuntimeMetaData>(m).setTrackID(u"00dc");
       },
       "Metadata of RuntimeMetaData objectId: % cannot be stored: more than 1024 statements" + where},
      {"a value over its limit", [](MetaData& m) { make<GenreMetaData>(m).setText(std::u16string(1025, u'g')); },
       "Metadata of GenreMetaData objectId: % cannot be stored: a text over its size limit" + where},
      {"a value that is not UTF-16", [](MetaData& m) { make<PublisherMetaData>(m).setText(u"a\xD800"); },
       "Metadata of PublisherMetaData objectId: % cannot be stored: a text that cannot be encoded as UTF-8" + where},
      {"a track id that is not UTF-16", [](MetaData& m) { make<RuntimeMetaData>(m).setTrackID(u"0\xDBFF"); },
       "Metadata of RuntimeMetaData objectId: % cannot be stored: a text that cannot be encoded as UTF-8" + where},
  };
  ScratchFolder folder;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const auto metaData = makeRoot<MetaData>();
    // A valid statement comes first in every row, so the failure arises when there is already
    // something that could have been written.
    make<GenreMetaData>(*metaData).setText(u"Drama");
    row.build(*metaData);
    std::string message = row.message;
    // The row appended its node after the genre, so the last child is the one the message has to
    // name. The objectID is known only now, which is why the table holds a placeholder.
    const MenuNode& last = *metaData->getChild(static_cast<uint32_t>(metaData->getChildCount() - 1));
    if (const size_t at = message.find('%'); at != std::string::npos) {
      message.replace(at, 1, std::to_string(last.getObjectID()));
    }
    const std::string path = folder.file("chunk.bin");
    EXPECT_EQ(pemuError([&] { MetadataWrapper().writeMetadataChunk(*metaData, wide(path)); }), message);
    // All rows share one path, and no row may leave a file there, not even an empty or partial
    // one.
    EXPECT_FALSE(exists(path));
  }

  // This node has no children and builds without error, so the two failures that follow come from
  // the file alone.
  const auto metaData = makeRoot<MetaData>();
  // The path is the folder itself, which cannot be opened as a file for writing.
  EXPECT_EQ(pemuError([&] { MetadataWrapper().writeMetadataChunk(*metaData, wide(folder.path())); }),
            "Cannot write the metadata chunk file " + folder.path() + where);
  // The parent folder does not exist. The writer reports that and does not create it.
  EXPECT_EQ(pemuError([&] { MetadataWrapper().writeMetadataChunk(*metaData, wide(folder.file("no/such.bin"))); }),
            "Cannot write the metadata chunk file " + folder.file("no/such.bin") + where);
}

TEST(MetadataChunk, TheChunkFileHoldsTheChunkAndReplacesAnOldOne) {
  ScratchFolder folder;
  const std::string path = folder.file("chunk.bin");
  // The old file is far longer than a chunk with one short statement, so bytes left over at its
  // end would show in the comparison. The temporary stream is closed at the end of this line,
  // before the writer opens the same path.
  std::ofstream(path) << std::string(5000, 'x');
  const auto metaData = makeRoot<MetaData>();
  make<GenreMetaData>(*metaData).setText(u"Drama");
  MetadataWrapper().writeMetadataChunk(*metaData, wide(path));
  // The file must hold exactly the bytes built in memory, with nothing added around them. This
  // needs two builds of the same tree to give the same result.
  EXPECT_EQ(fileBytes(path), MetadataWrapper().buildMetadataChunk(*metaData));
}

// Runs the whole path: the command line tool reads the project XML and writes the chunk, and the
// decoder then reads it back from the file.
TEST(MetadataChunk, TheExampleProjectGivesItsElevenStatementsAndTenTriples) {
  ScratchFolder folder;
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/projxml";
  const std::string example = std::string(PEMU_TEST_DATA_DIR) + "/project/example.xml";
  const std::string chunkPath = folder.file("metadata.bin");
  const ProgramRun written = runProgram(tool, {"metachunk", example, chunkPath}, folder.path());
  // Stops here on failure, since without a chunk file the decoder would only report a second,
  // misleading error.
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const auto chunk = decodeMetadataChunk(fileBytes(chunkPath));
  std::vector<std::string> lines;
  for (const auto& statement : chunk.statements) lines.push_back(describe(statement));
  const std::vector<std::string> expected = {
      "- | " + kDcNamespace + "title | en | Example Feature",
      "- | " + kMetadata + "creatorToolName | x-default | example-tool 1.0",
      "- | " + kMetadata + "certificationLevel | x-default | HT",
      "_:cast/0 | " + kCast + "name | x-default | A. Person",
      "_:cast/0 | " + kCast + "role | x-default | director",
      "_:cast/0 | " + kCast + "character | - | -",
      "#track/00dc | " + kTrack + "framePeriod | x-default | 25x1x",
      "#track/00dc | " + kTrack + "resolution | x-default | 720x576x",
      "#track/00dc | " + kTrack + "runtime | x-default | 60",
      "#track/00dc/0 | " + kTrack + "quantizerDist | x-default | 2,3,4",
      "- | " + kMetadata + "genre | x-default | Documentary",
  };
  EXPECT_EQ(lines, expected);

  std::ofstream(folder.file("metadata.nt")) << toNTriples(chunk, "http://media.example/file");
  // One fewer than the eleven statements: the creator has no character, and a statement without an
  // object gives no triple.
  expectTriples(folder, "metadata.nt", 10);
}

TEST(MetadataChunk, AwkwardTextsMakeWellFormedTriples) {
  const auto metaData = makeRoot<MetaData>();
  // Quote, backslash and line feed would end or break an N-Triples literal if written raw. The
  // last character needs a surrogate pair in UTF-16 and four bytes in UTF-8.
  make<GenreMetaData>(*metaData).setText(u"quote \" backslash \\ line\nend \u00e9 \U0001F600");
  auto& title = make<TitleMetaData>(*metaData);
  // These characters would need escaping in XML but may stand as they are inside an N-Triples
  // literal.
  title.setText(u"<&>");
  title.setLanguage(u"de");
  auto& creator = make<CreatorMetaData>(*metaData);
  creator.setName(u"\u4e2d\u6587");
  creator.setRole(u"r");
  ScratchFolder folder;
  std::ofstream(folder.file("awkward.nt"))
      << toNTriples(decodeMetadataChunk(MetadataWrapper().buildMetadataChunk(*metaData)), "http://media.example/file");
  // The nodes give five statements: genre, title, and the creator's name, role and character. The
  // character is unset and has no object, which leaves four triples.
  expectTriples(folder, "awkward.nt", 4);
}

}  // namespace
