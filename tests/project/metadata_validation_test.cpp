// The checks of the MetaData element and its kinds: one table of nodes and the lines each one gives, in order.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "project/validate/menu_tree_validator.h"
#include "project_xml_support.h"

using namespace project_xml_test;

namespace {

// One row of the table: how to build the node and the exact error text it must give.
struct Case {
  const char* label;
  // Hangs one node under the MetaData node; its objectID is set to 900001 afterwards.
  void (*build)(MetaData& metaData);
  // The whole error text, each message ending in a line feed. An empty string means that the node
  // must pass.
  const char* lines;
};

// Track ids and languages are checked by length alone: four blanks pass as a track id and "x1" as
// a language. The kinds at the end of the table hold one text each and pass even when it is empty.
const Case kCases[] = {
    {"version with a blank", [](MetaData& m) { m.setVersion(u"1.0 "); },
     "Invalid version on MetaData objectId: 900001\n"},
    {"version of four characters", [](MetaData& m) { m.setVersion(u"1.00"); },
     "Invalid version on MetaData objectId: 900001\n"},
    {"empty version", [](MetaData& m) { m.setVersion(u""); }, "Invalid version on MetaData objectId: 900001\n"},
    {"codec information",
     [](MetaData& m) {
       auto& node = make<CodecInfoMetaData>(m);
       // Three characters where four are needed. The codec version is unset too but gives no line,
       // so it may be left out.
       node.setTrackID(u"abc");
     },
     "Invalid track id on CodecInfoMetaData objectId: 900001 (string size wrong) \n"
     "Name missing on CodecInfoMetaData objectId: 900001\n"},
    {"codec settings",
     [](MetaData& m) {
       auto& node = make<CodecSettingsMetaData>(m);
       // One character too many fails with the same message as one too few.
       node.setTrackID(u"00dcx");
     },
     "Invalid track id on CodecSettingsMetaData objectId: 900001 (string size wrong) \n"
     "Settings missing on CodecSettingsMetaData objectId: 900001\n"},
    {"creator without role",
     [](MetaData& m) {
       auto& node = make<CreatorMetaData>(m);
       // The character is not set either, and only the missing role is reported.
       node.setName(u"A. Person");
     },
     "Role missing on CreatorMetaData objectId: 900001\n"},
    {"creator without anything", [](MetaData& m) { make<CreatorMetaData>(m); },
     "Name missing on CreatorMetaData objectId: 900001\n"
     "Role missing on CreatorMetaData objectId: 900001\n"},
    {"frame rate as read without attributes",
     [](MetaData& m) {
       auto& node = make<FrameRateMetaData>(m);
       // A new node starts at 0, so the -1 of an attribute that was absent on reading has to be
       // set by hand.
       node.setRate(-1);
       node.setScale(-1);
     },
     "Invalid track id on FrameRateMetaData objectId: 900001 (string size wrong) \n"
     "Rate missing on FrameRateMetaData objectId: 900001\n"
     "Scale missing on FrameRateMetaData objectId: 900001\n"},
    {"frame types without track", [](MetaData& m) { make<FrameTypeMetaData>(m).setPass(-1); },
     "Invalid track id on FrameTypeMetaData objectId: 900001 (string size wrong) \n"},
    {"input source of four blanks", [](MetaData& m) { make<InputSourceMetaData>(m).setTrackID(u"    "); }, ""},
    {"pixel aspect ratio of zero size", [](MetaData& m) { make<PixelAspectRatioMetaData>(m).setTrackID(u"00dc"); },
     "Height missing on PixelAspectRatioMetaData objectId: 900001\n"
     "Width missing on PixelAspectRatioMetaData objectId: 900001\n"},
    {"quantizer as read without a list", [](MetaData& m) { make<QuantizerMetaData>(m); },
     "Invalid track id on QuantizerMetaData objectId: 900001 (string size wrong) \n"
     "Quantizer Distribution information missing on QuantizerMetaData objectId: 900001\n"},
    {"quantizer with values",
     [](MetaData& m) {
       auto& node = make<QuantizerMetaData>(m);
       const uint16_t values[] = {1};
       node.setTrackID(u"00dc");
       // One value is enough for the list to count as present.
       node.setDistribution(values, 1);
     },
     ""},
    {"rights in three letters",
     [](MetaData& m) {
       auto& node = make<RightsMetaData>(m);
       // A language code needs exactly two characters. The empty text of the node is not reported.
       node.setLanguage(u"eng");
     },
     "Invalid language code on RightsMetaData objectId: 900001 (string size wrong) \n"},
    {"runtime of zero", [](MetaData& m) { make<RuntimeMetaData>(m).setTrackID(u"00dc"); },
     "Runtime length information missing on RuntimeMetaData objectId: 900001\n"},
    {"runtime of one",
     [](MetaData& m) {
       auto& node = make<RuntimeMetaData>(m);
       node.setTrackID(u"00dc");
       // The smallest length that passes, next to the row above where 0 counts as missing.
       node.setLength(1);
     },
     ""},
    {"title in two characters of any kind", [](MetaData& m) { make<TitleMetaData>(m).setLanguage(u"x1"); }, ""},
    {"title without language", [](MetaData& m) { make<TitleMetaData>(m); },
     "Invalid language code on TitleMetaData objectId: 900001 (string size wrong) \n"},
    // Lengths count UTF-16 units: a character beyond the BMP counts twice.
    {"resolution of a track id with a surrogate pair",
     [](MetaData& m) {
       auto& node = make<VideoResolutionMetaData>(m);
       // The units are 1 for "0", 2 for the pair and 1 for "d". That makes four, so the track id
       // holds although it shows three characters, and only the width is reported.
       node.setTrackID(u"0\U0001F600d");
       node.setHeight(576);
     },
     "Width missing on VideoResolutionMetaData objectId: 900001\n"},
    {"resolution of three characters",
     [](MetaData& m) {
       auto& node = make<VideoResolutionMetaData>(m);
       // The counterpart of the row above: three UTF-16 units, although the text takes four bytes
       // in UTF-8. A check that counted bytes would let it pass.
       node.setTrackID(u"0\u00e9d");
       node.setHeight(576);
       node.setWidth(720);
     },
     "Invalid track id on VideoResolutionMetaData objectId: 900001 (string size wrong) \n"},
    {"certification level", [](MetaData& m) { make<CertLevelMetaData>(m); }, ""},
    {"creator tool", [](MetaData& m) { make<CreatorToolMetaData>(m); }, ""},
    {"encoder name", [](MetaData& m) { make<EncoderNameMetaData>(m); }, ""},
    {"encoder URI", [](MetaData& m) { make<EncoderURIMetaData>(m); }, ""},
    {"file identifier", [](MetaData& m) { make<FileIDMetaData>(m); }, ""},
    {"genre", [](MetaData& m) { make<GenreMetaData>(m); }, ""},
    {"publisher", [](MetaData& m) { make<PublisherMetaData>(m); }, ""},
    {"type", [](MetaData& m) { make<TypeMetaData>(m); }, ""},
};

// Each row gets a new tree and a new validator, so no message carries over from one row to the
// next.
TEST(MetadataValidation, EachKindReportsItsFieldsInOrder) {
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const auto root = makeRoot<PemuMediaManager>();
    MetaData& metaData = make<MetaData>(*root);
    row.build(metaData);
    // The version rows change the MetaData node itself and add no child, so that node is the one
    // to be named. In the other rows it is the single child.
    MenuNode& checked = metaData.getChildCount() > 0 ? *metaData.getChild(0) : static_cast<MenuNode&>(metaData);
    // Has to be set before the validation, because the messages quote the objectID and the table
    // holds it as fixed text.
    checked.setObjectID(900001);  // far beyond what the counter reaches in a test
    MenuTreeValidator validator;
    // The result and the text must agree: true exactly when the row expects no line.
    EXPECT_EQ(validator.validate(*root, true), std::string(row.lines).empty());
    EXPECT_EQ(utf8(validator.getErrorText()), row.lines);
  }
}

// Both misplaced children are reported first, in tree order, and the field errors follow. The walk
// still goes into a misplaced node, which is how the missing length of the inner runtime is found.
TEST(MetadataValidation, AMetadataNodeWithAChildFailsEvenWhenItsOwnFieldsHold) {
  const auto root = makeRoot<PemuMediaManager>();
  MetaData& metaData = make<MetaData>(*root);
  TitleMetaData& title = make<TitleMetaData>(metaData);
  title.setLanguage(u"en");
  GenreMetaData& genre = make<GenreMetaData>(metaData);
  RuntimeMetaData& inner = make<RuntimeMetaData>(title);
  // With the track id in place, the length of 0 is the only field error left for this node.
  inner.setTrackID(u"00dc");
  // This node is wrong only by its place and gives no field error of its own, which the last check
  // below depends on.
  make<Translation>(genre);
  MenuTreeValidator validator;
  EXPECT_FALSE(validator.validate(*root, true));
  EXPECT_EQ(utf8(validator.getErrorText()),
            "Unexpected child node of TitleMetaData: RuntimeMetaData\n"
            "Unexpected child node of GenreMetaData: Translation\n"
            "Runtime length information missing on RuntimeMetaData objectId: " +
                std::to_string(inner.getObjectID()) + "\n");
  // Below the top level, only the checks answer: the title's own fields hold, its child's do not.
  EXPECT_FALSE(validator.validate(title, false));
  // The misplaced Translation is not held against the genre here, since with false its place is
  // not checked and its fields give no error.
  EXPECT_TRUE(validator.validate(genre, false));
}

}  // namespace
