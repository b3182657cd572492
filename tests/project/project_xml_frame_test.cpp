// The reading and writing frame: attribute getters, node making through the factories, and number forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "project/menu_nodes.h"
#include "project_xml_support.h"

using namespace project_xml_test;

namespace {

// One attribute text and what the three getters make of it. A missing attribute gives -1 for
// numbers, while one that is present without a leading number, such as x7, gives 0. The getters
// differ on 1e3: the integer stops at the e and gives 1, the double gives 1000.
struct GetterCase {
  const char16_t* value;  // null: the attribute is missing
  int32_t integer;
  const char16_t* text;
  double number;
};

// Every value goes through the "C" rules: leading white space, a sign, the leading number; no number gives 0,
// "nan" and "inf" are not numbers, integers saturate.
const GetterCase kGetterCases[] = {
    {nullptr, -1, u"", -1.0},
    {u"", 0, u"", 0.0},
    {u"12abc", 12, u"12abc", 12.0},
    {u"  7", 7, u"  7", 7.0},
    {u"-3", -3, u"-3", -3.0},
    {u"+5", 5, u"+5", 5.0},
    {u"1e3", 1, u"1e3", 1000.0},
    {u"1.5", 1, u"1.5", 1.5},
    {u"007", 7, u"007", 7.0},
    {u"nan", 0, u"nan", 0.0},
    {u"inf", 0, u"inf", 0.0},
    {u"-infinity", 0, u"-infinity", 0.0},
    {u"0x1p3", 0, u"0x1p3", 0.0},
    {u"99999999999", std::numeric_limits<int32_t>::max(), u"99999999999", 99999999999.0},
    {u"-99999999999", std::numeric_limits<int32_t>::min(), u"-99999999999", -99999999999.0},
    {u"x7", 0, u"x7", 0.0},
};

TEST(ProjectXmlFrame, GettersFollowTheTableOfValues) {
  DOMDocument document;
  MenuXmlReader reader;
  for (const GetterCase& row : kGetterCases) {
    SCOPED_TRACE(row.value ? utf8(row.value) : "(missing)");
    const std::unique_ptr<DOMElement> element = document.createElement(u"E");
    // A second attribute with another name is present in every row. In the missing row, a getter
    // that took whatever attribute it found would return 5 instead of -1.
    element->setAttribute(u"other", u"5");
    if (row.value) element->setAttribute(u"v", row.value);
    EXPECT_EQ(reader.getIntAttribute(*element, u"v"), row.integer);
    EXPECT_EQ(reader.getStringAttribute(*element, u"v"), row.text);
    EXPECT_DOUBLE_EQ(reader.getDoubleAttribute(*element, u"v"), row.number);
  }
}

// Wrong case or a trailing blank counts as a missing attribute, so the getters return their
// defaults. The last check shows that the exact name still finds the value.
TEST(ProjectXmlFrame, AttributeNamesAreComparedExactly) {
  DOMDocument document;
  MenuXmlReader reader;
  const std::unique_ptr<DOMElement> element = document.createElement(u"E");
  element->setAttribute(u"objectID", u"4");
  EXPECT_EQ(reader.getIntAttribute(*element, u"objectid"), -1);
  EXPECT_EQ(reader.getStringAttribute(*element, u"ObjectID"), u"");
  EXPECT_EQ(reader.getDoubleAttribute(*element, u"objectID "), -1.0);
  EXPECT_EQ(reader.getIntAttribute(*element, u"objectID"), 4);
}

// Makes a Chapter for every name it is asked for and counts the requests.
class EverythingIsAChapter final : public MenuFactoryInterface {
 public:
  MenuNode* create(std::u16string_view, MenuNode* parent) override {
    ++requests;
    // The parent is passed on so the node is hung in the tree as usual. The real factory is a
    // temporary, and the node outlives it.
    return MenuGeneratorFactory().create(u"Chapter", parent);
  }
  int requests = 0;
};

// Both factories could make a node for Translation, so the Chapter that comes back shows that
// registration order decides. The reader then overwrites the type name with the tag, which is how
// a node can carry a name that does not belong to its class.
TEST(ProjectXmlFrame, TheFirstFactoryThatMakesANodeWinsAndTheTagBecomesTheTypeName) {
  EverythingIsAChapter first;
  MenuGeneratorFactory second;
  MenuXmlReader reader;
  reader.registerFactory(&first);
  reader.registerFactory(&second);

  const auto parent = makeRoot<Media>();
  MenuNode* node = reader.createNodeForTag(u"Translation", parent.get());
  // The first factory is asked exactly once, with no separate trial call before the node is made.
  EXPECT_EQ(first.requests, 1);
  EXPECT_NE(dynamic_cast<Chapter*>(node), nullptr);
  EXPECT_EQ(node->getTypeName(), u"Translation");
  EXPECT_EQ(node->getParent(), parent.get());
  ASSERT_EQ(parent->getChildCount(), 1);
  EXPECT_EQ(parent->getChild(0), node);
}

// A reader without factories and a factory that does not know the name end in the same message.
// Nothing may be left under the parent in that case.
TEST(ProjectXmlFrame, UnknownTagsAndReadersWithoutFactoriesFail) {
  MenuXmlReader bare;
  EXPECT_EQ(pemuError([&] { bare.createNodeForTag(u"Title", nullptr); }),
            "Can't instantiate node unhandled tag name : Title");
  const std::unique_ptr<DOMDocument> document = XmlDomParser().parseText(u"<PemuMediaManager/>");
  EXPECT_EQ(pemuError([&] { bare.readDocument(*document->getFirstChild(), nullptr); }),
            "Can't instantiate node unhandled tag name : PemuMediaManager");

  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  const auto parent = makeRoot<Media>();
  EXPECT_EQ(pemuError([&] { reader.createNodeForTag(u"title", parent.get()); }),
            "Can't instantiate node unhandled tag name : title");
  EXPECT_EQ(parent->getChildCount(), 0);
}

// createNodeForTag() returns whatever a factory made, as the test above shows, so the class has to
// be checked afterwards, before the node is used as a PemuMediaManager.
TEST(ProjectXmlFrame, AFactoryOfTheWrongClassIsAnErrorNotACrash) {
  EverythingIsAChapter chapters;
  MenuXmlReader reader;
  reader.registerFactory(&chapters);
  const std::unique_ptr<DOMDocument> document = XmlDomParser().parseText(u"<PemuMediaManager/>");
  EXPECT_EQ(pemuError([&] { reader.readDocument(*document->getFirstChild(), nullptr); }),
            "Node of the wrong class for tag name : PemuMediaManager");
}

TEST(ProjectXmlFrame, NumbersAreWrittenInTheirCForms) {
  const auto root = makeRoot<PemuMediaManager>();
  root->setObjectID(0);
  Media& media = make<Media>(*root);
  // An id of -1 means none for Media: the attribute is left out and two blanks remain in the tag.
  // The root's id 0 is a real value and is written.
  media.setObjectID(-1);
  Title& title = make<Title>(media);
  title.setObjectID(2147483647);
  MediaTrack& track = make<MediaTrack>(title);
  // Written as a subtraction because 2147483648 does not fit an int, so the smallest value cannot
  // be given as one negated literal.
  track.setObjectID(-2147483647 - 1);
  track.setTrackID(u"00wb");
  track.setStartTime(1.5);
  track.setEndTime(-0.0000004);  // below 0.0: left out
  MediaTrack& second = make<MediaTrack>(title);
  second.setObjectID(8);
  second.setTrackID(u"01wb");
  second.setStartTime(0.1);
  // Zero is the lowest end time that is written. The comparison is made on the value itself, not
  // on its six printed decimals, so the tiny negative time above is dropped and this one appears
  // as 0.000000.
  second.setEndTime(0.0);
  const std::u16string text = writeProject(*root);
  EXPECT_NE(text.find(u"<PemuMediaManager objectID=\"0\" version=\"1.0\" >"), std::u16string::npos) << utf8(text);
  EXPECT_NE(text.find(u"<Media  >"), std::u16string::npos) << utf8(text);
  EXPECT_NE(text.find(u"<Title objectID=\"2147483647\" "), std::u16string::npos) << utf8(text);
  // The text runs from startTime straight to type, which proves that no endTime stands between
  // them.
  EXPECT_NE(text.find(u"objectID=\"-2147483648\" mediaSourceID=\"-1\" sourceTrackID=\"none\" trackID=\"00wb\" "
                      u"startTime=\"1.500000\" type=\"\" />"),
            std::u16string::npos)
      << utf8(text);
  EXPECT_NE(text.find(u"startTime=\"0.100000\" endTime=\"0.000000\""), std::u16string::npos) << utf8(text);
}

}  // namespace
