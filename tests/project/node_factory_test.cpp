/*
 * Checks that the factory turns a type name into a node of the matching class and hangs that node
 * under the parent it is given. A table pairs each name with a class test. One test walks the
 * table under a single root and watches the root's child list grow by one per node. The other two
 * cover the remaining paths: a name that matches no kind gives null and leaves the parent
 * unchanged, and a null parent gives a node that the caller must delete.
 */
#include "project/node_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "support/text_convert.h"

namespace {

struct Kind {
  std::u16string_view name;
  bool (*isClass)(const MenuNode*);
};

template <class Node>
bool isA(const MenuNode* node) {
  // This also holds for a class derived from Node, so the test compares getTypeName() as well to
  // pin the exact kind.
  return dynamic_cast<const Node*>(node) != nullptr;
}

// The forty-two names, spelled out here rather than taken from the classes.
const Kind kKinds[] = {
    {u"PemuMediaManager", isA<PemuMediaManager>},
    {u"LanguageMenus", isA<LanguageMenus>},
    {u"Media", isA<Media>},
    {u"PemuMediaMenu", isA<PemuMediaMenu>},
    {u"MediaTrack", isA<MediaTrack>},
    {u"ButtonMenu", isA<ButtonMenu>},
    {u"PlayAction", isA<PlayAction>},
    {u"PlayFromCurrentOffsetAction", isA<PlayFromCurrentOffsetAction>},
    {u"MenuTransitionAction", isA<MenuTransitionAction>},
    {u"ButtonTransitionAction", isA<ButtonTransitionAction>},
    {u"MediaSource", isA<MediaSource>},
    {u"MenuRectangle", isA<MenuRectangle>},
    {u"Action", isA<Action>},
    {u"SubtitleSelectAction", isA<SubtitleSelectAction>},
    {u"AudioSelectAction", isA<AudioSelectAction>},
    {u"Title", isA<Title>},
    {u"Chapter", isA<Chapter>},
    {u"TranslationTable", isA<TranslationTable>},
    {u"TranslationLookup", isA<TranslationLookup>},
    {u"Translation", isA<Translation>},
    {u"MenuTracks", isA<MenuTracks>},
    {u"MetaData", isA<MetaData>},
    {u"CertLevelMetaData", isA<CertLevelMetaData>},
    {u"CodecInfoMetaData", isA<CodecInfoMetaData>},
    {u"CodecSettingsMetaData", isA<CodecSettingsMetaData>},
    {u"CreatorMetaData", isA<CreatorMetaData>},
    {u"CreatorToolMetaData", isA<CreatorToolMetaData>},
    {u"EncoderNameMetaData", isA<EncoderNameMetaData>},
    {u"EncoderURIMetaData", isA<EncoderURIMetaData>},
    {u"FileIDMetaData", isA<FileIDMetaData>},
    {u"FrameRateMetaData", isA<FrameRateMetaData>},
    {u"FrameTypeMetaData", isA<FrameTypeMetaData>},
    {u"GenreMetaData", isA<GenreMetaData>},
    {u"InputSourceMetaData", isA<InputSourceMetaData>},
    {u"PixelAspectRatioMetaData", isA<PixelAspectRatioMetaData>},
    {u"PublisherMetaData", isA<PublisherMetaData>},
    {u"QuantizerMetaData", isA<QuantizerMetaData>},
    {u"RightsMetaData", isA<RightsMetaData>},
    {u"RuntimeMetaData", isA<RuntimeMetaData>},
    {u"TitleMetaData", isA<TitleMetaData>},
    {u"TypeMetaData", isA<TypeMetaData>},
    {u"VideoResolutionMetaData", isA<VideoResolutionMetaData>},
};

TEST(NodeFactory, MakesEveryKindByNameUnderItsParent) {
  // Fails when a row is added or dropped without changing this number, so a shortened table cannot
  // pass with fewer kinds checked.
  ASSERT_EQ(std::size(kKinds), 42u);
  MenuGeneratorFactory factory;
  PemuMediaManager root;
  for (const Kind& kind : kKinds) {
    const std::string name = toNarrow(kind.name);
    const int32_t before = root.getChildCount();
    MenuNode* node = factory.create(kind.name, &root);
    // This has to stop the test on null, because the checks below dereference the node.
    ASSERT_NE(node, nullptr) << name;
    EXPECT_TRUE(kind.isClass(node)) << name;
    EXPECT_EQ(node->getTypeName(), kind.name);
    EXPECT_EQ(node->getParent(), &root) << name;
    EXPECT_EQ(root.getChildCount(), before + 1) << name;
    // Children are appended: with three nodes already there, before is 3 and the new node must sit
    // at index 3.
    EXPECT_EQ(root.getChild(static_cast<uint32_t>(before)), node) << name;
  }
}

TEST(NodeFactory, UnknownNamesMakeNothingAndLeaveTheParentAlone) {
  MenuGeneratorFactory factory;
  PemuMediaManager root;
  MenuNode* media = factory.create(u"Media", &root);
  // Near misses of real names: wrong case, a blank before or after, a last letter cut off. The
  // explicit length 6 keeps the terminating zero inside the view, so a comparison that stopped at
  // the zero would wrongly match Title.
  const std::u16string_view unknown[] = {u"title",    u"TITLE",     u"Foo",
                                         u"",         u"Title ",    u" Title",
                                         u"Metadata", u"PlayActio", std::u16string_view(u"Title\0", 6)};
  for (std::u16string_view name : unknown) {
    EXPECT_EQ(factory.create(name, &root), nullptr) << toNarrow(name);
    ASSERT_EQ(root.getChildCount(), 1);
    EXPECT_EQ(root.getChild(0), media);
  }
}

TEST(NodeFactory, WithoutAParentTheCallerOwnsTheNode) {
  MenuGeneratorFactory factory;
  // With no parent to hold the node, the unique_ptr deletes it.
  std::unique_ptr<MenuNode> first(factory.create(u"Title", nullptr));
  std::unique_ptr<MenuNode> second(factory.create(u"RightsMetaData", nullptr));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->getParent(), nullptr);
  EXPECT_EQ(second->getTypeName(), u"RightsMetaData");
  // Ids count up from node to node, so the two creates must follow each other directly for the
  // difference to be 1.
  EXPECT_EQ(second->getObjectID(), first->getObjectID() + 1);
}

}  // namespace
