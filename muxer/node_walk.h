#pragma once
// Typed access to project trees: finding the nodes of one class below a node, and making a node of one class.

#include "project/menu_node.h"
#include "project/node_factory.h"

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

// A new node of class T made by the factory and hung under `parent`; with no parent the caller owns it.
template <typename T>
T* makeNode(MenuGeneratorFactory& factory, MenuNode* parent) {
  return static_cast<T*>(factory.create(T::kTypeName, parent));
}
