#pragma once
// Making nodes by type name. The forty-two type names are the project's shared vocabulary: each is at once a node
// class, the type name its nodes carry and a project XML element name. They are compared exactly, case included.

#include <string_view>

#include "project/menu_node.h"

// What the project XML reader makes its nodes through; it may hold several factories and asks them in turn.
class MenuFactoryInterface {
 public:
  virtual ~MenuFactoryInterface() = default;
  // A new node of the kind `typeName`, hung under `parent` (its parent set and appended to the parent's children)
  // when a parent is given; the caller owns it otherwise. Null for a name the factory does not know, and then
  // `parent` is left untouched.
  virtual MenuNode* create(std::u16string_view typeName, MenuNode* parent) = 0;
};

// The factory for all forty-two kinds. It has no state; any number of instances behave alike.
class MenuGeneratorFactory final : public MenuFactoryInterface {
 public:
  MenuNode* create(std::u16string_view typeName, MenuNode* parent) override;
};
