#include "project/menu_node.h"

#include <algorithm>
#include <atomic>

namespace {

// Nodes are made on one thread; the counter is atomic only so that a stray second thread cannot turn a
// numbering question into undefined behaviour.
std::atomic<uint32_t> nextObjectID{0};

int32_t drawObjectID() { return static_cast<int32_t>(nextObjectID.fetch_add(1, std::memory_order_relaxed)); }

}  // namespace

MenuNode::MenuNode() : objectID_(drawObjectID()) {}

MenuNode::MenuNode(std::u16string_view name) : objectID_(drawObjectID()), typeName_(name) {}

MenuNode::~MenuNode() {
  if (children_.size() == 1) {
    delete children_.front();
    return;
  }
  // addChild accepts a node that is already listed; such a node must still be deleted only once. A sorted copy
  // finds each child's first occurrence, and a flag per occurrence remembers what is gone.
  std::vector<MenuNode*> sorted(children_);
  std::sort(sorted.begin(), sorted.end());
  std::vector<bool> deleted(sorted.size(), false);
  for (MenuNode* child : children_) {
    if (!child) continue;
    const auto at = static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), child) - sorted.begin());
    if (deleted[at]) continue;
    deleted[at] = true;
    delete child;
  }
}

void MenuNode::addChild(MenuNode* child) { children_.push_back(child); }

bool MenuNode::removeChild(const MenuNode* child) {
  const bool hadChildren = !children_.empty();
  std::erase(children_, child);
  return hadChildren;
}

std::vector<MenuNode*> MenuNode::getChildrenByType(std::u16string_view name) const {
  std::vector<MenuNode*> found;
  for (MenuNode* child : children_)
    if (child && child->typeName_ == name) found.push_back(child);
  return found;
}

void MenuNode::collectDescendantsByType(std::u16string_view name, std::vector<MenuNode*>& list) const {
  for (MenuNode* child : children_) {
    if (!child) continue;
    if (child->typeName_ == name) list.push_back(child);
    child->collectDescendantsByType(name, list);
  }
}

MenuNode* MenuNode::findByObjectID(int32_t id) {
  return const_cast<MenuNode*>(static_cast<const MenuNode*>(this)->findByObjectID(id));
}

const MenuNode* MenuNode::findByObjectID(int32_t id) const {
  if (objectID_ == id) return this;
  for (const MenuNode* child : children_) {
    if (!child) continue;
    if (const MenuNode* found = child->findByObjectID(id)) return found;
  }
  return nullptr;
}
