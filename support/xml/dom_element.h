#pragma once
// Elements and their attributes. Attributes are read through getAttributes()->getNamedItem(name) and the
// attribute's getNodeValue(); namespace declarations ("xmlns:" attributes) live in a map of their own.

#include <memory>
#include <string>
#include <string_view>

#include "support/xml/dom_node.h"

class DOMAttr : public DOMNodeVirtual {
 public:
  DOMAttr() : DOMNodeVirtual(ATTRIBUTE_NODE) {}

  const std::u16string& getName() const { return getNodeName(); }
  bool getSpecified() const { return specified_; }
  const std::u16string& getValue() const { return getNodeValue(); }
  void setValue(std::u16string_view value) { setNodeValue(value); }
  void setSpecified(bool flag) { specified_ = flag; }

  // A new attribute with the same name, value and specified flag, whatever `deep` says.
  std::unique_ptr<DOMNodeVirtual> cloneNode(bool deep) const override;

 private:
  bool specified_ = false;
};

class DOMElement : public DOMNodeVirtual {
 public:
  DOMElement() : DOMNodeVirtual(ELEMENT_NODE) {}

  const std::u16string& getTagName() const { return getNodeName(); }
  [[noreturn]] void getAttribute() const;
  [[noreturn]] void getAttributeNode() const;
  [[noreturn]] void getElementsByTagName() const;
  // Adds a new attribute after the existing ones; a name already present is added again, and lookups by name
  // keep finding the first.
  void setAttribute(std::u16string_view name, std::u16string_view value);
  DOMAttr* setAttributeNode(std::unique_ptr<DOMAttr> attr);
  [[noreturn]] void removeAttributeNode() const;
  [[noreturn]] void removeAttribute() const;
  [[noreturn]] void getAttributeNS() const;
  // Records a namespace declaration: an attribute named by the prefix of `qualifiedName` (the text before its
  // first colon) whose value is `namespaceURI`. INVALID_CHARACTER_ERR when the name has no colon after its first
  // character. `value` is not used.
  void setAttributeNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName, std::u16string_view value);
  [[noreturn]] void removeAttributeNS() const;
  [[noreturn]] void getAttributeNodeNS() const;
  // Adds `attr` to the namespace declarations.
  DOMAttr* setAttributeNodeNS(std::unique_ptr<DOMAttr> attr);
  [[noreturn]] void getElementsByTagNameNS() const;
  [[noreturn]] void hasAttribute() const;
  [[noreturn]] void hasAttributeNS() const;

  // A new element with the same name, value, namespace URI, prefix, attributes and declarations; with `deep`
  // also copies of every child that can be copied, in order. The copy has no parent.
  std::unique_ptr<DOMNodeVirtual> cloneNode(bool deep) const override;

 private:
  std::unique_ptr<DOMElement> copyWithoutChildren() const;
};
