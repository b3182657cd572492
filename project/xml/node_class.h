#pragma once
// The project XML reader and writer pick an element's operation by the node's type name and then need the node
// as its class. The standard factory always makes the class of the name, but a reader may be given other
// factories and a node's type name can be changed, so the class is checked rather than assumed.

#include <string>

#include "project/menu_node.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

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
