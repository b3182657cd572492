/*
 * Turns a type name into a new node: a constant table pairs the kTypeName of a node class with a
 * function that allocates that class, and create scans the table for an exact match, makes the
 * node and hangs it under the parent when one is given.
 */
#include "project/node_factory.h"

#include <array>
#include <memory>
#include <new>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"

namespace {

struct NodeKind {
  std::u16string_view typeName;
  MenuNode* (*make)();
};

template <class Node>
MenuNode* makeNode() {
  return new Node;
}

template <class Node>
constexpr NodeKind kind() {
  return {Node::kTypeName, &makeNode<Node>};
}

// The array size must equal the number of entries: more entries would not compile, while fewer
// would leave rows with an empty name and a null make at the end. A node class can be made by name
// only once it has an entry here.
constexpr std::array<NodeKind, 42> kKinds = {
    kind<PemuMediaManager>(),
    kind<LanguageMenus>(),
    kind<Media>(),
    kind<PemuMediaMenu>(),
    kind<MediaTrack>(),
    kind<ButtonMenu>(),
    kind<PlayAction>(),
    kind<PlayFromCurrentOffsetAction>(),
    kind<MenuTransitionAction>(),
    kind<ButtonTransitionAction>(),
    kind<MediaSource>(),
    kind<MenuRectangle>(),
    kind<Action>(),
    kind<SubtitleSelectAction>(),
    kind<AudioSelectAction>(),
    kind<Title>(),
    kind<Chapter>(),
    kind<TranslationTable>(),
    kind<TranslationLookup>(),
    kind<Translation>(),
    kind<MenuTracks>(),
    kind<MetaData>(),
    kind<CertLevelMetaData>(),
    kind<CodecInfoMetaData>(),
    kind<CodecSettingsMetaData>(),
    kind<CreatorMetaData>(),
    kind<CreatorToolMetaData>(),
    kind<EncoderNameMetaData>(),
    kind<EncoderURIMetaData>(),
    kind<FileIDMetaData>(),
    kind<FrameRateMetaData>(),
    kind<FrameTypeMetaData>(),
    kind<GenreMetaData>(),
    kind<InputSourceMetaData>(),
    kind<PixelAspectRatioMetaData>(),
    kind<PublisherMetaData>(),
    kind<QuantizerMetaData>(),
    kind<RightsMetaData>(),
    kind<RuntimeMetaData>(),
    kind<TitleMetaData>(),
    kind<TypeMetaData>(),
    kind<VideoResolutionMetaData>(),
};

}  // namespace

MenuNode* MenuGeneratorFactory::create(std::u16string_view typeName, MenuNode* parent) {
  for (const NodeKind& kind : kKinds) {
    if (kind.typeName != typeName) continue;
    std::unique_ptr<MenuNode> node;
    try {
      node.reset(kind.make());
    } catch (const std::bad_alloc&) {
      return nullptr;  // a node that cannot be made counts as an unknown name: the caller reports it
    }
    // The unique_ptr holds the node until both links are made, so an exception from either call
    // deletes it.
    node->setParent(parent);
    if (parent) parent->addChild(node.get());
    return node.release();
  }
  return nullptr;
}
