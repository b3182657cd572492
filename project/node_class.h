#pragma once
// Operations are picked by a node's type name (the project XML reader and writer, the tree validator, the metadata
// chunk writer) and then need the node as its class. The standard factory always makes the class of the name, but
// the XML reader may be given other factories and a node's type name can be changed, so the class is checked
// rather than assumed.

#include <string>

#include "project/menu_node.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

// Whether the node is of the class `Node` (or one derived from it), whatever its type name says.
template <class Node>
bool isOfClass(const MenuNode& node) {
  return dynamic_cast<const Node*>(&node) != nullptr;
}

[[noreturn]] inline void throwWrongNodeClass(const MenuNode& node) {
  throw PemuException("Node of the wrong class for tag name : " + toNarrow(node.getTypeName()));
}

template <class Node>
Node& nodeOfClass(MenuNode& node) {
  if (auto* typed = dynamic_cast<Node*>(&node)) return *typed;
  throwWrongNodeClass(node);
}

template <class Node>
const Node& nodeOfClass(const MenuNode& node) {
  if (auto* typed = dynamic_cast<const Node*>(&node)) return *typed;
  throwWrongNodeClass(node);
}
