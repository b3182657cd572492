/*
 * Keeps the tree consistent: who owns a node, who its parent is and where it stands among its
 * siblings. appendChild passes a node to adoptChild, which sets the parent and lets the child list
 * assign the position; removeChild undoes both. The sibling getters rely on that pair of values
 * instead of searching. Nodes in the two named maps are owned in the same way but get neither
 * parent nor position. Destruction moves owned nodes onto a work list, so its stack use does not
 * grow with depth.
 */
#include "support/xml/dom_node.h"

#include <string>

#include "support/text_convert.h"
#include "support/xml/dom_exception.h"

namespace {

[[noreturn]] void throwOutOfRange(std::u16string_view container, uint32_t index, size_t count) {
  throw DOMException(DOMException::INDEX_SIZE_ERR, std::u16string(container) + u"::item(" +
                                                       intToWString(static_cast<int32_t>(index)) +
                                                       u") out of range: 0 to " + toWide(std::to_string(count)));
}

}  // namespace

// ---- DOMNodeList ----

DOMNodeVirtual* DOMNodeList::item(uint32_t index) const {
  // The index is unsigned, so a negative number passed by a caller arrives as a huge one and is
  // refused here as well.
  if (index >= nodes_.size()) throwOutOfRange(u"DOMNodeList", index, nodes_.size());
  return nodes_[index].get();
}

void DOMNodeList::append(std::unique_ptr<DOMNodeVirtual> node) {
  // The size before the push is the new node's position. The node must not be null; appendChild
  // filters that out.
  node->siblingIndex_ = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(std::move(node));
}

std::unique_ptr<DOMNodeVirtual> DOMNodeList::remove(const DOMNodeVirtual* node) {
  const uint32_t index = node ? node->siblingIndex_ : 0;
  // The stored position is only a claim until the pointer comparison confirms it: a child of
  // another parent can carry the same index. The node is read here, so it must still be alive.
  if (!node || index >= nodes_.size() || nodes_[index].get() != node) {
    throw DOMException(DOMException::INDEX_SIZE_ERR,
                       u"Failed to remove node: " + (node ? node->getNodeName() : std::u16string()));
  }
  // Ownership is taken out first; otherwise erase would destroy the node.
  std::unique_ptr<DOMNodeVirtual> removed = std::move(nodes_[index]);
  nodes_.erase(nodes_.begin() + index);
  // Later siblings move down by one: after removing position 1 of four, the nodes at 2 and 3
  // become 1 and 2. Without this, sibling getters and later removals would use wrong positions.
  for (size_t i = index; i < nodes_.size(); ++i) nodes_[i]->siblingIndex_ = static_cast<uint32_t>(i);
  return removed;
}

// ---- DOMNamedNodeMap ----

DOMNodeVirtual* DOMNamedNodeMap::setNamedItem(std::unique_ptr<DOMNodeVirtual> node) {
  DOMNodeVirtual* added = node.get();
  // A null node is ignored, which lets copying code pass on the result of cloneNode unchecked.
  if (added) nodes_.push_back(std::move(node));
  return added;
}

DOMNodeVirtual* DOMNamedNodeMap::item(uint32_t index) const {
  if (index >= nodes_.size()) throwOutOfRange(u"DOMNamedNodeMap", index, nodes_.size());
  return nodes_[index].get();
}

DOMNodeVirtual* DOMNamedNodeMap::getNamedItem(std::u16string_view name) const {
  // A linear scan from the front, which is why the earliest of several equal names wins.
  for (const auto& node : nodes_) {
    if (node->getNodeName() == name) return node.get();
  }
  return nullptr;
}

void DOMNamedNodeMap::removeNamedItem() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItem()");
}

void DOMNamedNodeMap::getNamedItemNS() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNamedNodeMap::getNamedItemNS()");
}

DOMNodeVirtual* DOMNamedNodeMap::setNamedItemNS(DOMNodeVirtual*) { return nullptr; }

void DOMNamedNodeMap::removeNamedItemNS() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItemNS()");
}

// ---- DOMNodeVirtual ----

DOMNodeVirtual::~DOMNodeVirtual() {
  // A recursive teardown would use one stack frame per level of nesting; an explicit work list frees a tree of
  // any depth. Each node is emptied of what it owns before it dies, so no destructor below recurses.
  std::vector<std::unique_ptr<DOMNodeVirtual>> pending;
  releaseOwnedNodes(pending);
  while (!pending.empty()) {
    // The node must leave the list before its own nodes are added, since adding may move the
    // list's storage. It dies at the end of this pass, by then owning nothing.
    std::unique_ptr<DOMNodeVirtual> node = std::move(pending.back());
    pending.pop_back();
    node->releaseOwnedNodes(pending);
  }
}

bool DOMNodeVirtual::ownsNodes() const {
  return !attributes_.nodes_.empty() || !namespaceDeclarations_.nodes_.empty() || !children_.nodes_.empty();
}

void DOMNodeVirtual::releaseOwnedNodes(std::vector<std::unique_ptr<DOMNodeVirtual>>& out) {
  for (auto* owned : {&attributes_.nodes_, &namespaceDeclarations_.nodes_, &children_.nodes_}) {
    for (auto& node : *owned) {
      // A node that owns nothing can go at once: its destructor has nothing to walk.
      if (node->ownsNodes()) out.push_back(std::move(node));
    }
    // Destroys the nodes left in place; slots that were moved out are already null.
    owned->clear();
  }
}

DOMNodeVirtual* DOMNodeVirtual::getFirstChild() const {
  return children_.nodes_.empty() ? nullptr : children_.nodes_.front().get();
}

DOMNodeVirtual* DOMNodeVirtual::getLastChild() const {
  return children_.nodes_.empty() ? nullptr : children_.nodes_.back().get();
}

DOMNodeVirtual* DOMNodeVirtual::getPreviousSibling() const {
  // A node without a parent has no siblings; this covers roots, removed nodes and attributes held
  // in a map.
  if (!parent_ || siblingIndex_ == 0) return nullptr;
  return parent_->children_.nodes_[siblingIndex_ - 1].get();
}

DOMNodeVirtual* DOMNodeVirtual::getNextSibling() const {
  // removeChild clears the parent, so a loop that removes nodes must fetch the next sibling before
  // removing the current one.
  if (!parent_) return nullptr;
  const auto& siblings = parent_->children_.nodes_;
  return siblingIndex_ + 1 < siblings.size() ? siblings[siblingIndex_ + 1].get() : nullptr;
}

// The default for kinds that do not override it. appendChild ignores null, so a deep element copy
// skips such children.
std::unique_ptr<DOMNodeVirtual> DOMNodeVirtual::cloneNode(bool) const { return nullptr; }

void DOMNodeVirtual::insertBefore() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNodeVirtual::insertBefore()");
}

void DOMNodeVirtual::replaceChild() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNodeVirtual::replaceChild()");
}

std::unique_ptr<DOMNodeVirtual> DOMNodeVirtual::removeChild(DOMNodeVirtual* child) {
  // This throws before anything has changed, so a failed removal leaves the tree as it was.
  std::unique_ptr<DOMNodeVirtual> removed = children_.remove(child);
  // A parent left in place would make the sibling getters look into a list the node is no longer
  // in.
  removed->parent_ = nullptr;
  removed->siblingIndex_ = 0;
  return removed;
}

void DOMNodeVirtual::adoptChild(std::unique_ptr<DOMNodeVirtual> child) {
  // Must come before the move, after which child is empty.
  child->parent_ = this;
  children_.append(std::move(child));
}

void DOMNodeVirtual::normalize() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNodeVirtual::normalize()");
}

void DOMNodeVirtual::isSupported() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNodeVirtual::isSupported()");
}

void DOMNodeVirtual::release() const { dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMNodeVirtual::release()"); }

const std::u16string* DOMNodeVirtual::lookupNamespaceURI(std::u16string_view wantedPrefix) const {
  for (const DOMNodeVirtual* node = this; node;) {
    // The nearest declaration wins: if an outer element maps "p" to "urn:a" and an inner one to
    // "urn:b", a lookup from inside the inner one gives "urn:b". The result points into the
    // declaration node, so it lasts only until that value changes or the node dies.
    if (const DOMNodeVirtual* declaration = node->namespaceDeclarations_.getNamedItem(wantedPrefix)) {
      return &declaration->getNodeValue();
    }
    node = node->parent_ && node->parent_->nodeType_ == ELEMENT_NODE ? node->parent_ : nullptr;
  }
  return nullptr;
}

// Parent, position and owned nodes are left alone, so the copy stays detached.
void DOMNodeVirtual::copyTextsFrom(const DOMNodeVirtual& source) {
  nodeName_ = source.nodeName_;
  nodeValue_ = source.nodeValue_;
  namespaceURI_ = source.namespaceURI_;
  prefix_ = source.prefix_;
}
