/*
 * Makes the nodes of a tree and hands them out unattached, as unique_ptr results that the caller
 * places with appendChild or an attribute map. Each working factory method builds an empty node of
 * the right kind and then fills in its texts through the node's setters. DOMDocument keeps no
 * record of what it made, so its factory methods are const and a node from one document can join
 * another. A DOMImplementation makes the documents themselves and leaves its own address in them.
 * Operations that are not offered end in throwNotSupported.
 */
#include "support/xml/dom_document.h"

#include "support/xml/dom_exception.h"
#include "support/xml/qualified_name.h"

using dom_detail::throwNotSupported;

std::unique_ptr<DOMElement> DOMDocument::createElement(std::u16string_view tagName) const {
  auto element = std::make_unique<DOMElement>();
  element->setNodeName(tagName);
  return element;
}

void DOMDocument::createDocumentFragment() const { throwNotSupported(u"DOMDocument::createDocumentFragment"); }

void DOMDocument::createTextNode() const { throwNotSupported(u"DOMDocument::createTextNode"); }

std::unique_ptr<DOMComment> DOMDocument::createComment(std::u16string_view data) const {
  auto comment = std::make_unique<DOMComment>();
  // The new comment's data is empty, so appending sets it.
  comment->appendData(data);
  return comment;
}

std::unique_ptr<DOMCDATASection> DOMDocument::createCDATASection(std::u16string_view data) const {
  auto section = std::make_unique<DOMCDATASection>();
  section->setNodeValue(data);
  return section;
}

void DOMDocument::createProcessingInstruction() const {
  throwNotSupported(u"DOMDocument::createProcessingInstruction");
}

std::unique_ptr<DOMAttr> DOMDocument::createAttribute(std::u16string_view name) const {
  auto attr = std::make_unique<DOMAttr>();
  attr->setNodeName(name);
  return attr;
}

void DOMDocument::createEntityReference() const { throwNotSupported(u"DOMDocument::createEntityReference"); }

void DOMDocument::getElementsByTagName() const { throwNotSupported(u"DOMDocument::getElementsByTagName"); }

void DOMDocument::importNode() const { throwNotSupported(u"DOMDocument::importNode"); }

std::unique_ptr<DOMElement> DOMDocument::createElementNS(std::u16string_view namespaceURI,
                                                         std::u16string_view qualifiedName) const {
  const size_t colon = qualifiedName.find(u':');
  if (colon == std::u16string_view::npos) {
    // Without this check npos + 1 would wrap to 0, and both the local name and the prefix below
    // would become the whole qualified name.
    throw DOMException(DOMException::NAMESPACE_ERR, u"Improper qualifiedName: " + std::u16string(qualifiedName));
  }
  auto element = std::make_unique<DOMElement>();
  // This sets the element's own URI only. It adds no namespace declaration, so lookupNamespaceURI
  // does not find the prefix through it; setAttributeNS on the element records one.
  element->setNamespaceURI(namespaceURI);
  // Only the first colon splits: "a:b:c" gives the prefix "a" and the node name "b:c".
  element->setNodeName(qualifiedName.substr(colon + 1));
  element->setPrefix(qualifiedName.substr(0, colon));
  return element;
}

void DOMDocument::createAttributeNS() const { throwNotSupported(u"DOMDocument::createAttributeNS"); }

void DOMDocument::getElementsByTagNameNS() const { throwNotSupported(u"DOMDocument::getElementsByTagNameNS"); }

void DOMDocument::getElementById() const { throwNotSupported(u"DOMDocument::getElementById"); }

bool DOMImplementation::hasFeature(std::u16string_view, std::u16string_view) const { return false; }

std::unique_ptr<DOMDocumentType> DOMImplementation::createDocumentType(std::u16string_view qualifiedName,
                                                                       std::u16string_view publicId,
                                                                       std::u16string_view systemId) const {
  auto type = std::make_unique<DOMDocumentType>();
  type->setNodeName(qualifiedName);
  type->setPublicId(publicId);
  type->setSystemId(systemId);
  return type;
}

std::unique_ptr<DOMDocument> DOMImplementation::createDocument(std::u16string_view namespaceURI,
                                                               std::u16string_view qualifiedName,
                                                               DOMDocumentType* doctype) {
  auto document = std::make_unique<DOMDocument>();
  document->setNamespaceURI(namespaceURI);
  const dom_detail::QualifiedName name = dom_detail::splitQualifiedName(qualifiedName);
  document->setPrefix(name.prefix);
  document->setNodeName(name.local);
  // Only the pointer is stored. The document type does not become a child, so a walk over the
  // children does not meet it, and the caller must keep it alive for as long as getDoctype is
  // used.
  document->setDoctype(doctype);
  document->setImplementation(this);
  return document;
}
