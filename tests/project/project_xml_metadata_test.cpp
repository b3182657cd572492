// The MetaData element and its twenty kinds of children.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project/xml/metadata_elements.h"
#include "project_xml_support.h"

using namespace project_xml_test;

namespace {

// All twenty kinds with a value in every attribute, in the writer's exact form.
const char16_t kAllMetadata[] =
    u"<PemuMediaManager objectID=\"1\" version=\"1.0\" >\n"
    u"\t<MetaData objectID=\"60\" version=\"1.0\" >\n"
    u"\t\t<CertLevelMetaData objectID=\"61\" text=\"HT\" />\n"
    u"\t\t<CodecInfoMetaData objectID=\"62\" trackID=\"00dc\" name=\"codec\" codecVersion=\"5.0\" />\n"
    u"\t\t<CodecSettingsMetaData objectID=\"63\" trackID=\"01dc\" settings=\"q=2\" pass=\"2\" />\n"
    u"\t\t<CreatorMetaData objectID=\"64\" name=\"A. Person\" role=\"director\" character=\"Self\" />\n"
    u"\t\t<CreatorToolMetaData objectID=\"65\" text=\"tool 1.0\" />\n"
    u"\t\t<EncoderNameMetaData objectID=\"66\" text=\"B. Person\" />\n"
    u"\t\t<EncoderURIMetaData objectID=\"67\" text=\"mailto:b@example.org\" />\n"
    u"\t\t<FileIDMetaData objectID=\"68\" text=\"id-42\" />\n"
    u"\t\t<FrameRateMetaData objectID=\"69\" trackID=\"02dc\" rate=\"30000\" scale=\"1001\" />\n"
    u"\t\t<FrameTypeMetaData objectID=\"70\" trackID=\"03dc\" pass=\"1\" numOfIFrames=\"10\" numOfBFrames=\"20\" "
    u"numOfPFrames=\"30\" numOfSFrames=\"40\" />\n"
    u"\t\t<GenreMetaData objectID=\"71\" text=\"Documentary\" />\n"
    u"\t\t<InputSourceMetaData objectID=\"72\" trackID=\"04dc\" text=\"tape\" />\n"
    u"\t\t<PixelAspectRatioMetaData objectID=\"73\" trackID=\"05dc\" height=\"11\" width=\"12\" />\n"
    u"\t\t<PublisherMetaData objectID=\"74\" text=\"House &amp; Co\" />\n"
    u"\t\t<QuantizerMetaData objectID=\"75\" trackID=\"06dc\" quantizerDistribution=\"2, 3, 4\" />\n"
    u"\t\t<RightsMetaData objectID=\"76\" text=\"All rights\" language=\"en\" />\n"
    u"\t\t<RuntimeMetaData objectID=\"77\" trackID=\"07dc\" length=\"5400\" />\n"
    u"\t\t<TitleMetaData objectID=\"78\" text=\"Film\" language=\"de\" />\n"
    u"\t\t<TypeMetaData objectID=\"79\" text=\"Movie\" />\n"
    u"\t\t<VideoResolutionMetaData objectID=\"80\" trackID=\"08dc\" height=\"576\" width=\"720\" />\n"
    u"\t</MetaData>\n"
    u"</PemuMediaManager>\n";

// Fetches one child of a MetaData node as its concrete class. The cast is to a reference, so a
// child of another class throws std::bad_cast and fails the test instead of yielding null. Each
// call therefore also checks which kind sits at that index. The index must name an existing child,
// because the result of getChild is dereferenced directly.
template <class Node>
const Node& child(const MenuNode& metaData, int index) {
  return dynamic_cast<const Node&>(*metaData.getChild(static_cast<uint32_t>(index)));
}

// Reads the full fixture, checks each child through its getters, then writes the tree and compares
// the whole text. The getter checks catch an attribute stored in the wrong field, which a round
// trip alone would miss if reader and writer made the same swap.
TEST(ProjectXmlMeta, AllTwentyKindsRoundTripIntoTheirFields) {
  const auto root = readProject(kAllMetadata);
  const MenuNode& metaData = *root->getChild(0);
  // ASSERT rather than EXPECT: with a wrong count the test must stop here, since the lines below
  // index up to child 19.
  ASSERT_EQ(metaData.getChildCount(), 20);
  // The fixture numbers its children 61 to 80 in document order, so child 0 must have 61 and child
  // 19 must have 80. A reordered, dropped or doubled child breaks the sequence.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(metaData.getChild(static_cast<uint32_t>(i))->getObjectID(), 61 + i);

  EXPECT_EQ(child<CertLevelMetaData>(metaData, 0).getText(), u"HT");
  const auto& codec = child<CodecInfoMetaData>(metaData, 1);
  // Joining the fields with a bar checks them in one comparison and keeps their borders visible,
  // so two swapped values give a different string.
  EXPECT_EQ(codec.getTrackID() + u"|" + codec.getName() + u"|" + codec.getCodecVersion(), u"00dc|codec|5.0");
  const auto& settings = child<CodecSettingsMetaData>(metaData, 2);
  EXPECT_EQ(settings.getTrackID() + u"|" + settings.getSettings(), u"01dc|q=2");
  EXPECT_EQ(settings.getPass(), 2);
  const auto& creator = child<CreatorMetaData>(metaData, 3);
  EXPECT_EQ(creator.getName() + u"|" + creator.getRole() + u"|" + creator.getCharacter(), u"A. Person|director|Self");
  EXPECT_EQ(child<CreatorToolMetaData>(metaData, 4).getText(), u"tool 1.0");
  EXPECT_EQ(child<EncoderNameMetaData>(metaData, 5).getText(), u"B. Person");
  EXPECT_EQ(child<EncoderURIMetaData>(metaData, 6).getText(), u"mailto:b@example.org");
  EXPECT_EQ(child<FileIDMetaData>(metaData, 7).getText(), u"id-42");
  const auto& rate = child<FrameRateMetaData>(metaData, 8);
  // The fixture gives each element that has a track its own ID, from 00dc to 08dc, so a value
  // taken from a neighbouring element would show.
  EXPECT_EQ(rate.getTrackID(), u"02dc");
  EXPECT_EQ(rate.getRate(), 30000);
  EXPECT_EQ(rate.getScale(), 1001);
  const auto& types = child<FrameTypeMetaData>(metaData, 9);
  EXPECT_EQ(types.getTrackID(), u"03dc");
  // The five numbers all differ, so comparing them as one vector catches a swap between the frame
  // counts as well as a wrong value.
  EXPECT_EQ(std::vector<int32_t>({types.getPass(), types.getNumOfIFrames(), types.getNumOfBFrames(),
                                  types.getNumOfPFrames(), types.getNumOfSFrames()}),
            std::vector<int32_t>({1, 10, 20, 30, 40}));
  EXPECT_EQ(child<GenreMetaData>(metaData, 10).getText(), u"Documentary");
  const auto& input = child<InputSourceMetaData>(metaData, 11);
  EXPECT_EQ(input.getTrackID() + u"|" + input.getText(), u"04dc|tape");
  const auto& aspect = child<PixelAspectRatioMetaData>(metaData, 12);
  EXPECT_EQ(aspect.getTrackID(), u"05dc");
  // Height and width are 11 and 12 here, so exchanging them cannot pass unnoticed.
  EXPECT_EQ(aspect.getHeight(), 11);
  EXPECT_EQ(aspect.getWidth(), 12);
  // The fixture holds the escaped form &amp; and the field must hold the plain character. The
  // final comparison then needs the writer to escape it again.
  EXPECT_EQ(child<PublisherMetaData>(metaData, 13).getText(), u"House & Co");
  const auto& quantizer = child<QuantizerMetaData>(metaData, 14);
  EXPECT_EQ(quantizer.getTrackID(), u"06dc");
  EXPECT_EQ(quantizer.getValues(), std::vector<uint16_t>({2, 3, 4}));
  // The element has no pass attribute in the fixture, so after reading the field is 0, not the -1
  // that a missing frame rate number gets.
  EXPECT_EQ(quantizer.getPass(), 0);
  const auto& rights = child<RightsMetaData>(metaData, 15);
  EXPECT_EQ(rights.getText() + u"|" + rights.getLanguage(), u"All rights|en");
  const auto& runtime = child<RuntimeMetaData>(metaData, 16);
  EXPECT_EQ(runtime.getTrackID(), u"07dc");
  EXPECT_EQ(runtime.getLength(), 5400);
  const auto& title = child<TitleMetaData>(metaData, 17);
  EXPECT_EQ(title.getText() + u"|" + title.getLanguage(), u"Film|de");
  EXPECT_EQ(child<TypeMetaData>(metaData, 18).getText(), u"Movie");
  const auto& resolution = child<VideoResolutionMetaData>(metaData, 19);
  EXPECT_EQ(resolution.getTrackID(), u"08dc");
  EXPECT_EQ(resolution.getHeight(), 576);
  EXPECT_EQ(resolution.getWidth(), 720);

  // Exact text comparison, so the fixture has to keep the writer's tabs, attribute order, blank
  // before the closing bracket and the comma plus blank in the quantizer list.
  EXPECT_EQ(writeProject(*root), kAllMetadata);
}

// Covers what the reader stores for absent attributes and how those stored values look when they
// are written again.
TEST(ProjectXmlMeta, MissingAttributesAreStoredAsMinusOneOrEmpty) {
  const auto root = readProject(
      u"<PemuMediaManager><MetaData><FrameRateMetaData/><FrameRateMetaData/><RuntimeMetaData/>"
      u"<CreatorMetaData name=\"x\" /></MetaData></PemuMediaManager>");
  const MenuNode& metaData = *root->getChild(0);
  EXPECT_EQ(metaData.getObjectID(), -1);
  // The version is the exception among the missing strings: it falls back to 1.0 instead of
  // staying empty.
  EXPECT_EQ(dynamic_cast<const MetaData&>(metaData).getVersion(), u"1.0");
  const auto& rate = child<FrameRateMetaData>(metaData, 0);
  EXPECT_EQ(rate.getObjectID(), -1);
  EXPECT_EQ(rate.getTrackID(), u"");
  EXPECT_EQ(rate.getRate(), -1);
  EXPECT_EQ(rate.getScale(), -1);
  // Two siblings without an objectID both get -1 and both stay in the tree, so -1 must not be
  // treated as a duplicate ID.
  EXPECT_EQ(child<FrameRateMetaData>(metaData, 1).getObjectID(), -1);
  // Conditions differ by kind: the root leaves out its missing objectID while the children write
  // -1, and the runtime element drops its empty trackID while the frame rate element writes it
  // empty. The length is -1 because the reader stored that.
  EXPECT_EQ(utf8(writeProject(*root)),
            "<PemuMediaManager version=\"1.0\" >\n"
            "\t<MetaData objectID=\"-1\" version=\"1.0\" >\n"
            "\t\t<FrameRateMetaData objectID=\"-1\" trackID=\"\" rate=\"-1\" scale=\"-1\" />\n"
            "\t\t<FrameRateMetaData objectID=\"-1\" trackID=\"\" rate=\"-1\" scale=\"-1\" />\n"
            "\t\t<RuntimeMetaData objectID=\"-1\" length=\"-1\" />\n"
            "\t\t<CreatorMetaData objectID=\"-1\" name=\"x\" role=\"\" character=\"\" />\n"
            "\t</MetaData>\n"
            "</PemuMediaManager>\n");
}

TEST(ProjectXmlMeta, TheMetadataVersionIsKeptUnlessEmpty) {
  // One spelling of the version attribute and the version expected after reading. The attribute
  // text is pasted straight after the element name, so a non-empty one has to start with a blank.
  struct Case {
    const char16_t* attribute;
    const char16_t* version;
  };
  const Case cases[] = {{u"", u"1.0"}, {u" version=\"\"", u"1.0"}, {u" version=\"2.0\"", u"2.0"}};
  for (const Case& row : cases) {
    const auto root =
        readProject(u"<PemuMediaManager><MetaData" + std::u16string(row.attribute) + u" /></PemuMediaManager>");
    EXPECT_EQ(dynamic_cast<const MetaData&>(*root->getChild(0)).getVersion(), row.version);
  }
  // The fallback to 1.0 belongs to reading only. A version emptied through the setter stays empty,
  // and the writer then leaves the attribute out.
  const auto root = makeRoot<PemuMediaManager>();
  root->setObjectID(1);
  MetaData& metaData = make<MetaData>(*root);
  metaData.setObjectID(2);
  metaData.setVersion(u"");
  EXPECT_EQ(utf8(writeProject(*root)),
            "<PemuMediaManager objectID=\"1\" version=\"1.0\" >\n\t<MetaData objectID=\"2\" />\n</PemuMediaManager>\n");
}

// A row ties together the attribute text, the parsed numbers and the normalised text. The last can
// differ from the first: "2, 3,4" is written back as "2, 3, 4".
struct QuantizerCase {
  const char16_t* list;
  std::vector<uint16_t> values;
  const char16_t* written;
};

// Split at every comma, empty pieces included; each piece gives its leading integer's low 16 bits.
const QuantizerCase kQuantizerCases[] = {
    {u"2, 3,4", {2, 3, 4}, u"2, 3, 4"},
    {u",,", {0, 0, 0}, u"0, 0, 0"},
    {u"1,", {1, 0}, u"1, 0"},
    {u",", {0, 0}, u"0, 0"},
    {u"7abc", {7}, u"7"},
    {u"x", {0}, u"0"},
    {u" -1", {65535}, u"65535"},
    {u"70000", {4464}, u"4464"},
    {u"", {}, u""},
};

// Runs each row through the parser, the formatter and a complete document, so the element's
// attribute is shown to follow the same rules as the free function.
TEST(ProjectXmlMeta, QuantizerListsAreSplitAtEveryComma) {
  for (const QuantizerCase& row : kQuantizerCases) {
    SCOPED_TRACE(utf8(row.list));
    // Numbers outside 16 bits wrap: 70000 - 65536 gives 4464, and -1 gives 65535. A piece without
    // a leading integer counts as 0, so "1," yields 1 and 0.
    EXPECT_EQ(parseQuantizerList(row.list), row.values);
    EXPECT_EQ(formatQuantizerList(row.values), row.written);
    // The list is pasted into the XML unescaped, so a new row must not contain quotes, ampersands
    // or angle brackets.
    const auto root = readProject(u"<PemuMediaManager><MetaData><QuantizerMetaData quantizerDistribution=\"" +
                                  std::u16string(row.list) + u"\" /></MetaData></PemuMediaManager>");
    EXPECT_EQ(child<QuantizerMetaData>(*root->getChild(0), 0).getValues(), row.values);
  }
}

// A quantizer element that carries no numbers must still be kept with its identity, whether its
// list is empty or the attribute is absent.
TEST(ProjectXmlMeta, AQuantizerWithoutValuesKeepsItsObjectIdAndTrack) {
  const char16_t text[] =
      u"<PemuMediaManager objectID=\"1\" version=\"1.0\" >\n"
      u"\t<MetaData objectID=\"60\" version=\"1.0\" >\n"
      u"\t\t<QuantizerMetaData objectID=\"68\" trackID=\"00dc\" quantizerDistribution=\"\" />\n"
      u"\t</MetaData>\n"
      u"</PemuMediaManager>\n";
  const auto root = readProject(text);
  const auto& quantizer = child<QuantizerMetaData>(*root->getChild(0), 0);
  EXPECT_EQ(quantizer.getObjectID(), 68);
  EXPECT_EQ(quantizer.getTrackID(), u"00dc");
  // An empty list means no values at all, whereas a lone comma in the table above means two zeros.
  EXPECT_EQ(quantizer.getValueCount(), 0);
  EXPECT_EQ(writeProject(*root), text);

  // Same expectation with the attribute left out entirely; only reading is checked in this half.
  const auto missing = readProject(
      u"<PemuMediaManager><MetaData><QuantizerMetaData objectID=\"5\" trackID=\"01dc\" /></MetaData>"
      u"</PemuMediaManager>");
  const auto& bare = child<QuantizerMetaData>(*missing->getChild(0), 0);
  EXPECT_EQ(bare.getObjectID(), 5);
  EXPECT_EQ(bare.getTrackID(), u"01dc");
  EXPECT_EQ(bare.getValueCount(), 0);
}

}  // namespace
