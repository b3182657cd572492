#pragma once
// The base of every node of a media project tree: menus, media, titles, translations and metadata.
//
// A node carries an objectID (how other nodes of the same tree refer to it), its type name (the name of the
// project XML element it stands for), a link to its parent and the ordered list of its children, which it owns.
// Every construction of a node of any class draws the next number of one process-wide counter as its objectID;
// readers that restore a tree overwrite it with the stored number, so uniqueness within a tree is the tree
// validator's concern, not the tree's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MenuNode {
 public:
  // A node with no type name yet, no parent and no children.
  MenuNode();
  // Deletes every child, in child order; a child listed more than once is deleted once.
  virtual ~MenuNode();
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  int32_t getObjectID() const { return objectID_; }
  void setObjectID(int32_t id) { objectID_ = id; }

  const std::u16string& getTypeName() const { return typeName_; }
  void setTypeName(std::u16string_view name) { typeName_.assign(name); }

  // The parent link is not ownership: setting it changes no child list.
  MenuNode* getParent() const { return parent_; }
  void setParent(MenuNode* node) { parent_ = node; }

  int32_t getChildCount() const { return static_cast<int32_t>(children_.size()); }
  // Null when the index is not below the child count.
  MenuNode* getChild(uint32_t index) const { return index < children_.size() ? children_[index] : nullptr; }

  // Appends the child and takes ownership of it. It neither sets the child's parent (the maker of the tree does)
  // nor refuses a node that is already listed.
  virtual void addChild(MenuNode* child);
  // Takes every entry equal to `child` out of the list, keeping the order of the others; the removed node is
  // neither deleted nor changed and belongs to the caller again. The result says whether this node had any
  // children at all, not whether `child` was among them.
  bool removeChild(const MenuNode* child);

  // The direct children whose type name equals `name` exactly (case-sensitive), in child order.
  std::vector<MenuNode*> getChildrenByType(std::u16string_view name) const;
  // Appends every descendant (this node excluded) whose type name equals `name`, in pre-order.
  void collectDescendantsByType(std::u16string_view name, std::vector<MenuNode*>& list) const;
  // The first node in pre-order, this node included, whose objectID is `id`; null when there is none.
  MenuNode* findByObjectID(int32_t id);
  const MenuNode* findByObjectID(int32_t id) const;

 protected:
  // The constructor every node class uses: draws the objectID and sets the class's own type name.
  explicit MenuNode(std::u16string_view name);

 private:
  int32_t objectID_;
  std::u16string typeName_;
  MenuNode* parent_ = nullptr;
  std::vector<MenuNode*> children_;
};
