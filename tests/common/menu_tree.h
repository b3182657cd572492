#pragma once
// Small project trees hung together by hand in tests, without the node factory and its objectID bookkeeping.

#include "project/menu_node.h"

namespace treetest {

// Hangs `child` under `parent`, which then owns it, and gives it back.
template <typename T>
T* hang(MenuNode& parent, T* child) {
  child->setParent(&parent);
  parent.addChild(child);
  return child;
}

// A new node of class T hung under the parent.
template <typename T>
T* hang(MenuNode& parent) {
  return hang(parent, new T);
}

}  // namespace treetest
