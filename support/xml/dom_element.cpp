/*
 * Fills and copies elements on top of the maps and child list that DOMNodeVirtual holds. Ordinary
 * attributes go into the attribute map and namespace declarations into a separate one, where
 * lookupNamespaceURI searches for them. Copying is done in two parts: copyWithoutChildren
 * duplicates one element with both maps, and cloneNode repeats that for each element below it when
 * a deep copy is asked for.
 */
#include "support/xml/dom_element.h"

#include <utility>
#include <vector>

#include "support/xml/dom_exception.h"

using dom_detail::throwNotSupported;

// Only these three things are carried over; a namespace URI or prefix set on the attribute is not.
std::unique_ptr<DOMNodeVirtual> DOMAttr::cloneNode(bool) const {
  auto copy = std::make_unique<DOMAttr>();
  copy->setNodeName(getNodeName());
  copy->setNodeValue(getNodeValue());
  copy->specified_ = specified_;
  return copy;
}

void DOMElement::getAttribute() const { throwNotSupported(u"* NOT_SUPPORTED_ERR DOMElement::getAttribute"); }

void DOMElement::getAttributeNode() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getAttributeNode"); }

void DOMElement::getElementsByTagName() const {
  throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagName");
}

// Setting "id" to "1" and then to "2" leaves two attributes, and getNamedItem("id") still returns
// the one with "1".
void DOMElement::setAttribute(std::u16string_view name, std::u16string_view value) {
  auto attr = std::make_unique<DOMAttr>();
  attr->setNodeName(name);
  attr->setNodeValue(value);
  getAttributes()->setNamedItem(std::move(attr));
}

DOMAttr* DOMElement::setAttributeNode(std::unique_ptr<DOMAttr> attr) {
  // The pointer must be taken before the move, which empties attr. A null attr adds nothing and
  // comes back as null.
  DOMAttr* added = attr.get();
  getAttributes()->setNamedItem(std::move(attr));
  return added;
}

void DOMElement::removeAttributeNode() const {
  throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNode");
}

void DOMElement::removeAttribute() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttribute("); }

void DOMElement::getAttributeNS() const { throwNotSupported(u"* NOT_SUPPORTED_ERR DOMElement::getAttributeNS"); }

void DOMElement::setAttributeNS(std::u16string_view namespaceURI, std::u16string_view qualifiedName,
                                std::u16string_view) {
  const size_t colon = qualifiedName.find(u':');
  // A colon in first place is refused too, since the declaration would then have an empty name.
  if (colon == std::u16string_view::npos || colon == 0) {
    throw DOMException(DOMException::INVALID_CHARACTER_ERR,
                       u"DOMElement::setAttributeNS ':' not found in qualified name: " + std::u16string(qualifiedName));
  }
  auto declaration = std::make_unique<DOMAttr>();
  // For "svg:width" with the URI "urn:x" this records a declaration named "svg" with the value
  // "urn:x"; the part after the colon is dropped.
  declaration->setNodeName(qualifiedName.substr(0, colon));
  declaration->setNodeValue(namespaceURI);
  getNamespaceDeclarations()->setNamedItem(std::move(declaration));
}

void DOMElement::removeAttributeNS() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNS("); }

void DOMElement::getAttributeNodeNS() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getAttributeNodeNS"); }

DOMAttr* DOMElement::setAttributeNodeNS(std::unique_ptr<DOMAttr> attr) {
  DOMAttr* added = attr.get();
  getNamespaceDeclarations()->setNamedItem(std::move(attr));
  return added;
}

void DOMElement::getElementsByTagNameNS() const {
  throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagNameNS");
}

void DOMElement::hasAttribute() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::hasAttribute("); }

void DOMElement::hasAttributeNS() const { throwNotSupported(u"NOT_SUPPORTED_ERR DOMElement::hasAttributeNS("); }

std::unique_ptr<DOMElement> DOMElement::copyWithoutChildren() const {
  auto copy = std::make_unique<DOMElement>();
  copy->copyTextsFrom(*this);
  // Items are appended in index order, so repeated names keep their order and lookups in the copy
  // find the same first match.
  for (uint32_t i = 0; i < getAttributes()->getLength(); ++i) {
    copy->getAttributes()->setNamedItem(getAttributes()->item(i)->cloneNode(true));
  }
  for (uint32_t i = 0; i < getNamespaceDeclarations()->getLength(); ++i) {
    copy->getNamespaceDeclarations()->setNamedItem(getNamespaceDeclarations()->item(i)->cloneNode(true));
  }
  return copy;
}

std::unique_ptr<DOMNodeVirtual> DOMElement::cloneNode(bool deep) const {
  std::unique_ptr<DOMElement> copy = copyWithoutChildren();
  if (!deep) return copy;
  // Copied level by level from a work list rather than by recursion, so the depth of the tree does not matter.
  std::vector<std::pair<const DOMNodeVirtual*, DOMNodeVirtual*>> pending{{this, copy.get()}};
  while (!pending.empty()) {
    // The pair is copied out, not referenced, because pop_back destroys the entry and emplace_back
    // may move the list's storage.
    const auto [source, target] = pending.back();
    pending.pop_back();
    for (DOMNodeVirtual* child = source->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() == ELEMENT_NODE) {
        // Elements go through the work list because calling cloneNode on them would recurse. For a
        // holding b and d, with c inside b, both b and d are appended to the copy of a first; c
        // follows when b's entry is taken. All children of one source are appended in a single
        // pass, so the last-in, first-out list does not disturb their order.
        DOMElement* childCopy = target->appendChild(static_cast<const DOMElement*>(child)->copyWithoutChildren());
        // Both pointers stay valid while the trees grow, because the child lists hold pointers and
        // the nodes themselves do not move.
        pending.emplace_back(child, childCopy);
      } else {
        // Kinds that are not copied (plain text) are left out rather than appended as nothing.
        target->appendChild(child->cloneNode(true));
      }
    }
  }
  return copy;
}
