#pragma once
// The node of the document model, shaped after the W3C DOM Level 2 Core interface: DOMNodeVirtual is the base of
// every node kind and carries the whole node interface; DOMNodeList and DOMNamedNodeMap are the ordered child list
// and the attribute maps a node holds.
//
// Ownership: a node owns its children, its attribute nodes and its namespace-declaration nodes. Nodes move in and
// out of a tree as std::unique_ptr, so a node stands in at most one place and is freed exactly once; a node that
// joins a tree belongs to it, and removeChild hands it back to the caller.
//
// All texts are wide (UTF-16). Text getters return the node's own text, valid until it changes or the node dies;
// a text never set reads as empty.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class DOMNodeVirtual;

// The ordered children of one node. Nodes join and leave it only through their parent's appendChild and
// removeChild, which keep every child's position up to date so that siblings are found without a scan.
class DOMNodeList {
 public:
  DOMNodeList() = default;
  DOMNodeList(const DOMNodeList&) = delete;
  DOMNodeList& operator=(const DOMNodeList&) = delete;

  // The node at `index`; INDEX_SIZE_ERR for an index at or past the end.
  DOMNodeVirtual* item(uint32_t index) const;
  uint32_t getLength() const { return static_cast<uint32_t>(nodes_.size()); }

 private:
  friend class DOMNodeVirtual;

  void append(std::unique_ptr<DOMNodeVirtual> node);
  // Takes the node out and closes the gap; INDEX_SIZE_ERR "Failed to remove node: " + its name when the node is
  // not in this list.
  std::unique_ptr<DOMNodeVirtual> remove(const DOMNodeVirtual* node);

  std::vector<std::unique_ptr<DOMNodeVirtual>> nodes_;
};

// Named nodes (attributes or namespace declarations) in insertion order. Names may repeat; a lookup by name finds
// the first.
class DOMNamedNodeMap {
 public:
  DOMNamedNodeMap() = default;
  DOMNamedNodeMap(const DOMNamedNodeMap&) = delete;
  DOMNamedNodeMap& operator=(const DOMNamedNodeMap&) = delete;

  // Appends the node, which the map's node now owns; returns it.
  DOMNodeVirtual* setNamedItem(std::unique_ptr<DOMNodeVirtual> node);
  // The node at `index` in insertion order; INDEX_SIZE_ERR for an index at or past the end.
  DOMNodeVirtual* item(uint32_t index) const;
  // The first node whose name equals `name` exactly, or null.
  DOMNodeVirtual* getNamedItem(std::u16string_view name) const;
  [[noreturn]] void removeNamedItem() const;
  [[noreturn]] void getNamedItemNS() const;
  // Namespaced items are not kept: the node is not added and stays the caller's; always null.
  DOMNodeVirtual* setNamedItemNS(DOMNodeVirtual* node);
  [[noreturn]] void removeNamedItemNS() const;
  uint32_t getLength() const { return static_cast<uint32_t>(nodes_.size()); }

 private:
  friend class DOMNodeVirtual;

  std::vector<std::unique_ptr<DOMNodeVirtual>> nodes_;
};

class DOMNodeVirtual {
 public:
  // W3C node type numbers.
  static constexpr uint16_t ELEMENT_NODE = 1;
  static constexpr uint16_t ATTRIBUTE_NODE = 2;
  static constexpr uint16_t TEXT_NODE = 3;
  static constexpr uint16_t CDATA_SECTION_NODE = 4;
  static constexpr uint16_t COMMENT_NODE = 8;
  static constexpr uint16_t DOCUMENT_NODE = 9;
  static constexpr uint16_t DOCUMENT_TYPE_NODE = 10;

  // Frees the whole subtree without recursion, so a tree of any depth can be destroyed.
  virtual ~DOMNodeVirtual();
  DOMNodeVirtual(const DOMNodeVirtual&) = delete;
  DOMNodeVirtual& operator=(const DOMNodeVirtual&) = delete;

  const std::u16string& getNodeName() const { return nodeName_; }
  void setNodeName(std::u16string_view name) { nodeName_ = name; }
  const std::u16string& getNodeValue() const { return nodeValue_; }
  void setNodeValue(std::u16string_view value) { nodeValue_ = value; }
  uint16_t getNodeType() const { return nodeType_; }
  DOMNodeVirtual* getParentNode() const { return parent_; }
  DOMNodeVirtual* getFirstChild() const;
  DOMNodeVirtual* getLastChild() const;
  DOMNodeVirtual* getPreviousSibling() const;
  DOMNodeVirtual* getNextSibling() const;
  const std::u16string& getNamespaceURI() const { return namespaceURI_; }
  void setNamespaceURI(std::u16string_view uri) { namespaceURI_ = uri; }
  const std::u16string& getPrefix() const { return prefix_; }
  void setPrefix(std::u16string_view newPrefix) { prefix_ = newPrefix; }
  const std::u16string& getLocalName() const { return nodeName_; }

  // A new node that the caller owns, or null for the node kinds that are not copied (document, document type,
  // plain text).
  virtual std::unique_ptr<DOMNodeVirtual> cloneNode(bool deep) const;

  [[noreturn]] void insertBefore() const;
  [[noreturn]] void replaceChild() const;
  // Takes `child` out of this node's children and hands it back, its parent cleared; INDEX_SIZE_ERR when it is
  // not a child of this node.
  std::unique_ptr<DOMNodeVirtual> removeChild(DOMNodeVirtual* child);
  // Appends `child` as the last child, which this node now owns; returns it (null when given none).
  template <class Node>
  Node* appendChild(std::unique_ptr<Node> child) {
    static_assert(std::is_base_of_v<DOMNodeVirtual, Node>);
    Node* appended = child.get();
    if (appended) adoptChild(std::move(child));
    return appended;
  }
  bool hasChildNodes() const { return !children_.nodes_.empty(); }
  [[noreturn]] void normalize() const;
  [[noreturn]] void isSupported() const;
  // Whether the attribute map holds anything; namespace declarations do not count.
  bool hasAttributes() const { return attributes_.getLength() > 0; }
  [[noreturn]] void release() const;

  DOMNamedNodeMap* getAttributes() { return &attributes_; }
  const DOMNamedNodeMap* getAttributes() const { return &attributes_; }
  const DOMNodeList* getChildNodes() const { return &children_; }
  DOMNamedNodeMap* getNamespaceDeclarations() { return &namespaceDeclarations_; }
  const DOMNamedNodeMap* getNamespaceDeclarations() const { return &namespaceDeclarations_; }

  // The URI declared for `prefix` on this node or, failing that, on the nearest element above it that declares
  // it (an empty URI counts as declared); null when no element on the way up declares it. The walk climbs through
  // elements only, so it stops below a document.
  const std::u16string* lookupNamespaceURI(std::u16string_view prefix) const;

 protected:
  explicit DOMNodeVirtual(uint16_t nodeType) : nodeType_(nodeType) {}
  // Name, value, namespace URI and prefix of `source`, for the copies cloneNode makes.
  void copyTextsFrom(const DOMNodeVirtual& source);

 private:
  friend class DOMNodeList;

  void adoptChild(std::unique_ptr<DOMNodeVirtual> child);
  bool ownsNodes() const;
  // Moves every node this node owns (attributes, declarations, children) that owns nodes in turn to the end of
  // `out`, and frees the others.
  void releaseOwnedNodes(std::vector<std::unique_ptr<DOMNodeVirtual>>& out);

  uint16_t nodeType_;
  DOMNodeVirtual* parent_ = nullptr;
  // Where this node stands in its parent's child list.
  uint32_t siblingIndex_ = 0;
  DOMNodeList children_;
  std::u16string nodeName_;
  DOMNamedNodeMap attributes_;
  std::u16string nodeValue_;
  std::u16string namespaceURI_;
  std::u16string prefix_;
  // One attribute per "xmlns:" declaration on this element, named by the declared prefix, valued by its URI.
  DOMNamedNodeMap namespaceDeclarations_;
};
