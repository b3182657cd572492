#pragma once
// Finding the nodes of one class below a node of a project tree.

#include "project/menu_node.h"

#include <vector>

// Every descendant of `node` (the node itself excluded) of class T, depth first, a node before its own
// descendants. Nodes are picked by T's type name and kept only when they really are of class T.
template <typename T>
std::vector<T*> descendantsOf(const MenuNode& node) {
  std::vector<MenuNode*> found;
  node.collectDescendantsByType(T::kTypeName, found);
  std::vector<T*> nodes;
  for (MenuNode* n : found) {
    if (auto* typed = dynamic_cast<T*>(n)) nodes.push_back(typed);
  }
  return nodes;
}
