/*
 * Finds or creates nodes in a metadata tree, so that setting the same thing twice updates one
 * node. The setters go through findOrMake, which gets the tree from container, looks for a fitting
 * node with find and otherwise creates one through the factory. Two flags record whether the
 * handle must delete the MetaData node and the root; releaseMetaData clears the first, and the
 * destructor acts on both.
 */
#include "project/metadata_handle.h"

#include <new>
#include <utility>
#include <vector>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "support/text_convert.h"

namespace {

bool sameLanguage(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && toLowerWString(a) == toLowerWString(b);
}

}  // namespace

MetadataHandle::~MetadataHandle() {
  if ((ownsMetaData_ || ownsRoot_) && root_) {
    // Out of the root's list first, so that deleting the root cannot reach the MetaData node; only the pointer is
    // compared, so a released node that is already gone is never touched.
    root_->removeChild(metaData_);
    if (ownsMetaData_ && metaData_) metaData_->setParent(nullptr);
  }
  if (ownsMetaData_) delete metaData_;
  if (ownsRoot_) delete root_;
}

MetaData& MetadataHandle::container() {
  if (metaData_) return *metaData_;
  if (!root_) {
    root_ = factory_.create(PemuMediaManager::kTypeName, nullptr);
    if (!root_) throw std::bad_alloc();
    // Set before the next creation, so the destructor deletes the new root even if making the
    // MetaData node fails.
    ownsRoot_ = true;
  }
  metaData_ = static_cast<MetaData*>(factory_.create(MetaData::kTypeName, root_));
  if (!metaData_) throw std::bad_alloc();
  ownsMetaData_ = true;
  return *metaData_;
}

template <class Node, class Fits>
const Node* MetadataHandle::find(Fits fits) const {
  if (!metaData_) return nullptr;
  std::vector<MenuNode*> candidates;
  metaData_->collectDescendantsByType(Node::kTypeName, candidates);
  for (MenuNode* candidate : candidates) {
    // The type name only picks candidates; the cast confirms the class, and a null candidate drops
    // out here too.
    const auto* node = dynamic_cast<const Node*>(candidate);
    if (node && fits(*node)) return node;
  }
  return nullptr;
}

template <class Node, class Fits, class Init>
Node& MetadataHandle::findOrMake(Fits fits, Init init) {
  // Comes first because find answers null while there is no MetaData node. A new node must satisfy
  // fits once init has run, or the next call would create another.
  MetaData& parent = container();
  if (const Node* found = find<Node>(fits)) return const_cast<Node&>(*found);
  auto* made = static_cast<Node*>(factory_.create(Node::kTypeName, &parent));
  if (!made) throw std::bad_alloc();
  init(*made);
  return *made;
}

namespace {

constexpr auto anyNode = [](const auto&) { return true; };
constexpr auto nothingToSet = [](auto&) {};

// Fits the track-value node of one track id and gives a new node that id.
template <class Node>
auto trackKey(std::u16string_view trackID) {
  // Both lambdas hold a view of the track id, so they must not outlive the setter's argument.
  return std::pair{[trackID](const Node& n) { return n.getTrackID() == trackID; },
                   [trackID](Node& n) { n.setTrackID(trackID); }};
}

}  // namespace

void MetadataHandle::setCreatorTool(std::u16string_view text) {
  findOrMake<CreatorToolMetaData>(anyNode, nothingToSet).setText(text);
}

void MetadataHandle::setCertLevel(std::u16string_view text) {
  findOrMake<CertLevelMetaData>(anyNode, nothingToSet).setText(text);
}

void MetadataHandle::setTitle(std::u16string_view title, std::u16string_view language) {
  // An existing node keeps its own spelling of the language: setting B for EN after A for en
  // leaves one node, tagged en, with the text B.
  findOrMake<TitleMetaData>([language](const TitleMetaData& n) { return sameLanguage(n.getLanguage(), language); },
                            [language](TitleMetaData& n) { n.setLanguage(language); })
      .setText(title);
}

std::u16string MetadataHandle::getTitle(std::u16string_view language) const {
  const auto* node =
      find<TitleMetaData>([language](const TitleMetaData& n) { return sameLanguage(n.getLanguage(), language); });
  // A missing title and an empty one look the same to the caller; asking creates no node.
  return node ? node->getText() : std::u16string();
}

void MetadataHandle::setFrameRate(int32_t rate, int32_t scale, std::u16string_view trackID) {
  const auto [fits, init] = trackKey<FrameRateMetaData>(trackID);
  auto& node = findOrMake<FrameRateMetaData>(fits, init);
  node.setRate(rate);
  node.setScale(scale);
}

void MetadataHandle::setVideoResolution(int32_t width, int32_t height, std::u16string_view trackID) {
  const auto [fits, init] = trackKey<VideoResolutionMetaData>(trackID);
  auto& node = findOrMake<VideoResolutionMetaData>(fits, init);
  node.setWidth(width);
  node.setHeight(height);
}

void MetadataHandle::setRuntime(int32_t length, std::u16string_view trackID) {
  const auto [fits, init] = trackKey<RuntimeMetaData>(trackID);
  findOrMake<RuntimeMetaData>(fits, init).setLength(length);
}

MetaData* MetadataHandle::releaseMetaData() {
  // Only ownership is given up. The pointer stays, so later setters still write to the node, and
  // the caller has to keep it alive for them. The answer is null when the handle has no node yet.
  ownsMetaData_ = false;
  return metaData_;
}
